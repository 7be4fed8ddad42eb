/*
 * Prints one layout's name and its four edges in the struct's order: Top, Left, Right, Bottom.
 */
#include "schema/dpf/DpfLayout.h"

#include "schema/base/SystemInfo.h"

namespace Tessor::schema {

void DpfLayout::debug() const
{
    SystemInfo::debug("\t\t %s : Top : %d\t Left : %d\tRight : %d\t Bottom : %d\n", m_name.c_str(), m_coordinate.Top,
                      m_coordinate.Left, m_coordinate.Right, m_coordinate.Bottom);
}

}  // namespace Tessor::schema
