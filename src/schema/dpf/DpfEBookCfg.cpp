/*
 * Prints the three e-book settings on one indented debug line; the byte fields print as numbers
 * through %d.
 */
#include "schema/dpf/DpfEBookCfg.h"

#include "schema/base/SystemInfo.h"

namespace Tessor::schema {

void DpfEBookCfg::debug() const
{
    SystemInfo::debug("\tEBook Config Info : \n");
    SystemInfo::debug("\t\tMaxBookCount : %d\t SelectedBookId : %d\tCursorOffset : %d\n", MaxBookCount, SelectedBookId,
                      CursorOffset);
}

}  // namespace Tessor::schema
