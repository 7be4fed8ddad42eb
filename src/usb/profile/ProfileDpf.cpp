/*
 * Moves the photo-frame settings between the flat record of the "DpfConfig" section and a
 * DpfConfig object. bindings() builds, for one DpfConfig, a list of key, getter and setter
 * covering hardware and state fields, layout coordinates and menu entries. init decodes the file
 * into m_record and pushes each place through the setters. setDpfConfig does the reverse: it pulls
 * values through the getters into m_record and encodes the record back. Places are found by key
 * with dpfPlaceOf, so every key a binding uses must be an integer key of DpfProfileFields. The
 * movie path, start-picture path and LCD type travel outside the bindings.
 */
#include "usb/profile/ProfileDpf.h"

#include <cstring>
#include <functional>
#include <vector>

#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"

namespace Tessor::usb {

using Tessor::schema::DpfConfig;

namespace {

// One integer key and the configuration value it stands for, both ways.
struct Binding {
    // The INI key, used both to name the value and to find its record place with dpfPlaceOf.
    std::string key;
    // get reads the bound configuration value widened to int32_t, and set writes one back cast to
    // the field's own type.
    std::function<int32_t()> get;
    std::function<void(int32_t)> set;
};

// #field turns the member name into the key, so the member must be spelled as the INI key is; set
// casts, so 300 written to a uint8_t field stores 44.
#define BIND_NUMBER(object, field, type)                                                  \
    Binding{#field, [object] { return static_cast<int32_t>(object->field); },             \
            [object](int32_t v) { object->field = static_cast<type>(v); }}
// A flag reads back as 0 or 1 and any nonzero value sets it, so 5 saved and reloaded becomes 1.
#define BIND_FLAG(object, field)                                                          \
    Binding{#field, [object] { return object->field ? 1 : 0; }, [object](int32_t v) { object->field = v != 0; }}

// Index i is the layout item passed to getCoordinate, and its prefix starts that item's four
// coordinate keys, such as "OSDColMin" for item 0.
const char* const layoutPrefixes[DpfConfig::LAYOUT_ITEMS] = {
    "OSD", "Alarm", "Pwr", "PState", "Clock", "Date", "AlarmNum", "Movie", "Carl", "CarlDate",
};

// One menu's keys: main is the index given to getMenuList, exitStyle the key of its exit style,
// and entries its items by submenu index.
struct MenuKeys {
    int main;
    const char* exitStyle;
    std::vector<DpfMenuEntryKeys> entries;
};

// Built once on first call; dpfMenuEntryKeys hands out pointers into this function-local static,
// so those pointers stay valid for the rest of the program.
const std::vector<MenuKeys>& menuKeys()
{
    static const std::vector<MenuKeys> menus = {
        {0, "MainMenuExitStyle",
         {{0, "ClockMenuEn", "ClockMenuPosition", "ClockMenusubFun"},
          {1, "PhotoMenuEn", "PhotoMenuPosition", "PhotoMenusubFun"},
          {2, "EBookMenuEn", "EBookMenuPositon", "EBookMenusubFun"},
          {3, "SetMenuEn", "SetMenuPositon", "SetMenusubFun"},
          {5, nullptr, "MainMenuExitPosition", "MainMenuExitsubFun"}}},
        {1, "TimeMenuExitStyle",
         {{6, "DisplayOptionEn", "DisplayOptionPosition", "DisplayOptionsubFun"},
          {7, "SetTimeOptionEn", "SetTimeOptionPosition", "SetTimeOptionsubFun"},
          {8, "OsdOptionEn", "OsdOptionPosition", "OsdOptionsubFun"},
          {9, "StopWatchOptionEn", "StopWatchOptionPosition", "StopWatchOptionsubFun"},
          {10, "AlarmOptionEn", "AlarmOptionPosition", "AlarmOptionsubFun"},
          {11, "AutoOffOptionEn", "AutoOffOptionPosition", "AutoOffOptionsubFun"},
          {12, nullptr, "TimeMenuExitPosition", "TimeMenuExitsubFun"}}},
        {2, "PhotoMenuExitStyle",
         {{13, "DeleteOneOptionEn", "DeleteOneOptionPosition", "DeleteOneOptionsubFun"},
          {14, "DeleteAllOptionEn", "DeleteAllOptionPosition", "DeleteAllOptionsubFun"},
          {15, "SlideOptionEn", "SlideOptionPosition", "SlideOptionsubFun"},
          {16, nullptr, "PhotoMenuExitPositon", "PhotoMenuExitsubFun"}}},
        {4, "SettingMenuExitStyle",
         {{17, "ContrastOptionEn", "ContrastOptionPosition", "ContrastOptionsubFun"},
          {18, "BacklightOptionEn", "BacklightOptionPosition", "BacklightOptionsubFun"},
          {19, "WelcomeOptionEn", "WelcomeOptionPosition", "WelcomeOptionsubFun"},
          {20, "AutoUsbOptionEn", "AutoUsbOptionPosition", "AutoUsbOptionsubFun"},
          {21, "LauageSelOptionEn", "LauageSelOptionPosition", "LauageSelOptionsubFun"},
          {22, "BeepOptionEn", "BeepOptionPosition", "BeepOptionsubFun"},
          {23, nullptr, "SettingMenuExitPosition", "SettingMenuExitsubFun"}}},
        {6, "MenuL3ClkExitStyle",
         {{24, "AnalogClockEn", "AnalogClockPosition", "AnalogClocksubFun"},
          {25, nullptr, "DigitalClkPosition", "DigitalClksubFun"},
          {26, "CarlendarEn", "CarlendarPosition", "CarlendarsubFun"},
          {27, nullptr, "MenuL3ClkExitPosition", "MenuL3ClkExitsubFun"}}},
        {7, "MenuL3WelcomeExitStyle",
         {{28, nullptr, "WelcomeLogoPosition", "WelcomeLogosubFun"},
          {29, "WelcomeAnalogEn", "WelcomeAnalogPosition", "WelcomeAnalogsubFun"},
          {30, "WelcomeDigitEn", "WelComeDigitPosition", "WelComeDigitsubFun"},
          {31, nullptr, "MenuL3WelcomeExitPosition", "MenuL3WelcomeExitsubFun"}}},
    };
    return menus;
}

// Every integer key of the section in the order the profile applies them;
// the menu entries come after the state flags, so when the two share a key
// ("CarlendarEn", "AnalogClockEn") the menu entry is what is saved.
std::vector<Binding> bindings(DpfConfig& config)
{
    // The lambdas capture these raw pointers into config, so the returned list can be used only
    // while config is alive.
    DpfConfig* cfg = &config;
    Tessor::schema::DpfHwControl* hw = config.getHwControl();
    Tessor::schema::DpfStateControl* state = config.getStateControl();
    std::vector<Binding> list = {
        Binding{"MaxPhotoCount", [cfg] { return static_cast<int32_t>(cfg->getMaxImagesCount()); },
                [cfg](int32_t v) { cfg->setMaxImagesCount(v); }},
        BIND_NUMBER(hw, KeyDetMin, uint8_t),     BIND_NUMBER(hw, KeyDetMax, uint8_t),
        BIND_NUMBER(hw, KeyDetLong, uint8_t),    BIND_NUMBER(hw, BackLight, uint8_t),
        BIND_NUMBER(hw, ContrastVal, uint8_t),   BIND_NUMBER(hw, LogoVal, uint8_t),
        BIND_NUMBER(hw, LogoMovieLen, uint8_t),  BIND_NUMBER(hw, JmpPicNum, uint8_t),
        BIND_NUMBER(hw, SwPicVal, uint8_t),      BIND_NUMBER(hw, AutoShutVal, uint8_t),
        BIND_NUMBER(hw, IdleVal, uint16_t),      BIND_NUMBER(hw, BeepVal, uint16_t),
        BIND_NUMBER(hw, RAlarmVal, uint16_t),    BIND_NUMBER(hw, HighLevel, uint8_t),
        BIND_NUMBER(hw, LowLevel, uint8_t),      BIND_NUMBER(hw, AlarmLength, uint16_t),
        BIND_NUMBER(hw, BeepLength, uint16_t),   BIND_FLAG(state, SlideEn),
        BIND_FLAG(state, AutoUsbEn),             BIND_FLAG(state, OsdEn),
        BIND_FLAG(state, AlarmEn),               BIND_NUMBER(state, LogoSel, int32_t),
        BIND_FLAG(state, BeepEn),                BIND_NUMBER(state, LguageSel, int32_t),
        BIND_FLAG(state, WatchMode),             BIND_NUMBER(state, PhotoDirect, int32_t),
        BIND_NUMBER(state, DclkMode, int32_t),   BIND_FLAG(state, KeyStartEn),
        BIND_NUMBER(state, KeyPinType, int32_t), BIND_FLAG(state, KeyUpDnSwEn),
        BIND_FLAG(state, KeyWatchSwEn),          BIND_NUMBER(state, CurColour, int32_t),
        BIND_NUMBER(state, BackColour, int32_t), BIND_NUMBER(state, WordColour, int32_t),
        BIND_FLAG(state, CarlendarEn),           BIND_FLAG(state, AnalogClockEn),
    };
    // Reading and writing use the same pairing of key to side (ColMin to Top, RowMin to Left,
    // RowMax to Right, ColMax to Bottom), so each value round-trips to the field it came from.
    for (int item = 0; item < DpfConfig::LAYOUT_ITEMS; ++item) {
        Tessor::schema::ItemCoordinate* c = config.getCoordinate(item);
        std::string prefix = layoutPrefixes[item];
        list.push_back(Binding{prefix + "ColMin", [c] { return c->Top; }, [c](int32_t v) { c->Top = v; }});
        list.push_back(Binding{prefix + "RowMin", [c] { return c->Left; }, [c](int32_t v) { c->Left = v; }});
        list.push_back(Binding{prefix + "RowMax", [c] { return c->Right; }, [c](int32_t v) { c->Right = v; }});
        list.push_back(Binding{prefix + "ColMax", [c] { return c->Bottom; }, [c](int32_t v) { c->Bottom = v; }});
    }
    Tessor::schema::DpfMenuCfg* menuCfg = config.getMenuCfg();
    for (const MenuKeys& keys : menuKeys()) {
        // A menu index the configuration lacks is skipped together with all its keys, so their
        // record places keep whatever they held.
        Tessor::schema::DpfMenuList* m = menuCfg->getMenuList(keys.main);
        if (!m) {
            continue;
        }
        // Read back as 0 or 1, saved as stored.
        list.push_back(Binding{keys.exitStyle, [m] { return m->getStyle(); },
                               [m](int32_t v) { m->setStyle(v != 0 ? 1 : 0); }});
        for (const DpfMenuEntryKeys& entry : keys.entries) {
            // Entries without a menu item are skipped in the same way; an entry with a null enable
            // adds only its position and subFun keys.
            Tessor::schema::DpfMenuItem* i = m->getSubMenuItem(entry.sub);
            if (!i) {
                continue;
            }
            if (entry.enable) {
                list.push_back(Binding{entry.enable, [i] { return i->getState() ? 1 : 0; },
                                       [i](int32_t v) { i->setState(v != 0); }});
            }
            list.push_back(Binding{entry.position, [i] { return i->getPosition(); },
                                   [i](int32_t v) { i->setPosition(v); }});
            list.push_back(Binding{entry.subFun, [i] { return i->getSubFun(); }, [i](int32_t v) { i->setSubFun(v); }});
        }
    }
    return list;
}

}  // namespace

// Linear search over every menu: main 6 with sub 25 gives the DigitalClk keys, whose enable is
// null, and any pair not in the table gives null.
const DpfMenuEntryKeys* dpfMenuEntryKeys(int main, int sub)
{
    for (const MenuKeys& keys : menuKeys()) {
        for (const DpfMenuEntryKeys& entry : keys.entries) {
            if (keys.main == main && entry.sub == sub) {
                return &entry;
            }
        }
    }
    return nullptr;
}

// The record is zeroed and the file name fetched before init, because init reads both; init then
// fills the new DpfConfig from the file.
ProfileDpf::ProfileDpf(std::string section)
    : BaseProfile(section), m_dpfConfig(new DpfConfig("DpfConfigFromIni"))
{
    memset(&m_record, 0, sizeof m_record);
    m_fileName = Tessor::schema::UsbConfiguration::instance()->getDpfFileName();
    init();
}

void ProfileDpf::init()
{
    // Decode fails only on a bad key table.
    (void)decode(m_fileName, m_sectionName, &m_record, &DpfProfileFields);
    // Taken from the same file, section and field table right after decode, and kept in m_refusal.
    m_refusal = refusedValue(m_fileName, m_sectionName, &DpfProfileFields);
    // Both bindings of a shared key read the same place, so the state flag and the menu item
    // receive the same value.
    for (const Binding& binding : bindings(*m_dpfConfig)) {
        binding.set(m_record.place[dpfPlaceOf(binding.key.c_str())]);
    }
    // Text place 2 holds the movie path and place 3 the start-picture path, following the order of
    // the record's text fields.
    m_dpfConfig->setHome4Movie(m_record.texts[2]);
    m_dpfConfig->SetStartPicPath(m_record.texts[3]);
    m_dpfConfig->SetLcdTpye(m_record.lcdType);
}

int ProfileDpf::setDpfConfig(const Sptr<DpfConfig>& config)
{
    // Gathers every bound value of the given config into m_record; places that no binding names
    // keep what init or an earlier call left, so encode writes them back unchanged.
    for (const Binding& binding : bindings(*config)) {
        m_record.place[dpfPlaceOf(binding.key.c_str())] = binding.get();
    }
    const Tessor::schema::DpfStateControl* state = config->getStateControl();
    CPLOG(7, " setDpfConfig CurColour %x  BackColour %x  WordColour%x", state->CurColour, state->BackColour,
          state->WordColour);
    // copyText is given each buffer's size, so the paths and LCD type are bounded by their record
    // fields.
    copyText(m_record.texts[2], sizeof m_record.texts[2], config->getHome4Movie());
    copyText(m_record.texts[3], sizeof m_record.texts[3], config->getStartPicPath());
    copyText(m_record.lcdType, sizeof m_record.lcdType, config->getLcdTpye());
    // Returns what encode returns; m_dpfConfig itself is not replaced by config.
    return encode(m_fileName, m_sectionName, &m_record, &DpfProfileFields);
}

}  // namespace Tessor::usb
