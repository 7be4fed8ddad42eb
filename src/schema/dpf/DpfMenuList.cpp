/*
 * Copies one menu record and its table of entries into values, finds an entry by id with a linear
 * search that logs misses, and prints the menu with its entries.
 */
#include "schema/dpf/DpfMenuList.h"

#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"

namespace Tessor::schema {

DpfMenuList::DpfMenuList(const menu_list_t& record)
    : m_id(record.id), m_style(record.exitStyle), m_menuName(record.name)
{
    // Also stops on a null table pointer, so a record without entries gives an empty menu.
    for (const menu_item_t* entry = record.entries; entry && entry->name && entry->id != -1; ++entry) {
        m_entries.emplace_back(*entry);
    }
}

DpfMenuItem* DpfMenuList::getSubMenuItem(MENU_SUB_ID_T id)
{
    for (DpfMenuItem& item : m_entries) {
        if (item.getMenuId() == id) {
            return &item;
        }
    }
    CPLOG(4, "SubMenu with ID %d  is not found in main Menu of '%s'", id, m_menuName.c_str());
    return nullptr;
}

void DpfMenuList::debug() const
{
    SystemInfo::debug("\t\tMainMenu : %s\t ExitStyle : %s\t ID : %d\n", m_menuName.c_str(),
                      m_style == 1 ? "Return2PhotoShow" : "Return2LastLevel", m_id);
    for (const DpfMenuItem& item : m_entries) {
        item.debug();
    }
}

}  // namespace Tessor::schema
