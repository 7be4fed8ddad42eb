/*
 * Builds every photo-frame menu from the built-in tables below: the constructor copies each menu
 * record into a DpfMenuList, which copies its own entries, and lookups then go by menu id and then
 * by entry id.
 */
#include "schema/dpf/DpfMenuCfg.h"

#include <utility>

#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"

namespace Tessor::schema {

namespace {

// Each row is name, id, state, position and subFun, ended by a row with a null name and id -1. Ids
// here are not in position order: Exit is id 5 at position 5, and UsbConnect is id 4 at position
// 6.
const menu_item_t topMenu[] = {
    {"MainL0Clock", 0, 1, 1, 1},   {"MainL0Photo", 1, 1, 2, 2}, {"MainL0EBook", 2, 1, 3, 3},
    {"MainL0Setting", 3, 1, 4, 4}, {"MainL0Exit", 5, 1, 5, 5},  {"MainL0UsbConnect", 4, 1, 6, 6},
    {nullptr, -1, 0, 0, 0},
};
// Entry ids run on across the tables from 6 to 31, so each entry id belongs to one menu, and
// asking another menu for it gives null.
const menu_item_t clockMenu[] = {
    {"MainL1ClkDisplay", 6, 1, 1, 1},     {"MainL1ClkSetting", 7, 1, 2, 2},       {"MainL1ClockOsd", 8, 1, 3, 3},
    {"MainL1ClkStopWatch", 9, 1, 4, 4},   {"MainL1ClkAlarm", 10, 1, 5, 5},        {"MainL1ClkShutdownTime", 11, 1, 6, 6},
    {"MainL1ClkExit", 12, 1, 7, 7},       {nullptr, -1, 0, 0, 0},
};
const menu_item_t photoMenu[] = {
    {"MainL1PhotoDeleteOne", 13, 1, 1, 1}, {"MainL1PhotoDeleteAll", 14, 1, 2, 2},
    {"MainL1PhotoSlideTime", 15, 1, 3, 3}, {"MainL1PhotoExit", 16, 1, 4, 4},
    {nullptr, -1, 0, 0, 0},
};
// Only the end row, so the e-book menu is built with no entries.
const menu_item_t ebookMenu[] = {
    {nullptr, -1, 0, 0, 0},
};
const menu_item_t settingMenu[] = {
    {"MainL1SetContrast", 17, 1, 1, 1}, {"MainL1SetBackLight", 18, 1, 2, 2}, {"MainL1SetWelcome", 19, 1, 3, 3},
    {"MainL1SetUsbAuto", 20, 1, 4, 4},  {"MainL1SetLanguage", 21, 1, 5, 5},  {"MainL1SetBeep", 22, 1, 6, 6},
    {"MainL1SetExit", 23, 1, 7, 7},     {nullptr, -1, 0, 0, 0},
};
const menu_item_t clockDisplayMenu[] = {
    {"MainL2ClockAnalog", 24, 1, 1, 1}, {"MainL2ClkDigital", 25, 1, 2, 2}, {"MainL2ClkCalender", 26, 1, 3, 3},
    {"MainL2ClkExit", 27, 1, 4, 4},     {nullptr, -1, 0, 0, 0},
};
const menu_item_t welcomeMenu[] = {
    {"MainL2WelcomeLogo", 28, 1, 1, 1},       {"MainL2WelcomeAnalogClock", 29, 1, 2, 2},
    {"MainL2WelcomeDigitClock", 30, 1, 3, 3}, {"MainL2WelcomeExit", 31, 1, 4, 4},
    {nullptr, -1, 0, 0, 0},
};

// The photo menu carries the clock menu's name, as the frame expects.
const menu_list_t menus[] = {
    {"TopMenu", 0, 1, topMenu},           {"L0Clock", 1, 0, clockMenu},
    {"L0Clock", 2, 0, photoMenu},         {"L0Ebook", 3, 0, ebookMenu},
    {"L0Setting", 4, 0, settingMenu},     {"L2ClockDisplay", 6, 0, clockDisplayMenu},
    {"L2SetWelcome", 7, 0, welcomeMenu},  {nullptr, -1, 0, nullptr},
};

}  // namespace

DpfMenuCfg::DpfMenuCfg(std::string name) : m_name(std::move(name))
{
    // Stops at the first row with a null name or id -1. No menu has id 5, so getMenuList(5) logs
    // and returns null.
    for (const menu_list_t* menu = menus; menu->name && menu->id != -1; ++menu) {
        m_menus.emplace_back(*menu);
    }
}

// Returns a pointer into this object's vector, which only the constructor fills, so the pointer
// stays valid while this object lives.
DpfMenuList* DpfMenuCfg::getMenuList(MENU_MAIN_ID_T id)
{
    for (DpfMenuList& menu : m_menus) {
        if (menu.getMenuId() == id) {
            return &menu;
        }
    }
    CPLOG(4, "MainMenu with ID %d  is not found in '%s'", id, m_name.c_str());
    return nullptr;
}

// Null when either level is missing; the level that misses logs it.
DpfMenuItem* DpfMenuCfg::getSubMenuItem(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId)
{
    DpfMenuList* menu = getMenuList(mainId);
    return menu ? menu->getSubMenuItem(subId) : nullptr;
}

void DpfMenuCfg::debug() const
{
    SystemInfo::debug("\tMenuConfigInfo : %s\n", m_name.c_str());
    for (const DpfMenuList& menu : m_menus) {
        menu.debug();
    }
}

}  // namespace Tessor::schema
