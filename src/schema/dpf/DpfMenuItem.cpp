/*
 * Turns one built-in table row into a menu entry and prints it; a nonzero state byte becomes
 * enabled, and the name is copied into the entry's own string.
 */
#include "schema/dpf/DpfMenuItem.h"

#include "schema/base/SystemInfo.h"

namespace Tessor::schema {

DpfMenuItem::DpfMenuItem(const menu_item_t& record)
    : m_id(record.id),
      m_state(record.state != 0),
      m_position(record.position),
      m_subFun(record.subFun),
      m_menuName(record.name)
{
}

void DpfMenuItem::debug() const
{
    SystemInfo::debug("\t\t\tMenuItem : %s\t Position : %d\tState %s\t(ID : %d)\n", m_menuName.c_str(), m_position,
                      m_state ? "Enable" : "Disable", m_id);
}

}  // namespace Tessor::schema
