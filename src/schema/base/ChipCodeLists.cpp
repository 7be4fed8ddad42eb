/*
 * Guards the per-chip-set code lists with one mutex; copies are built from a locked snapshot of
 * the source, so no lock is shared.
 */
#include "schema/base/ChipCodeLists.h"

#include <utility>

namespace Tessor::schema {

ChipCodeLists::ChipCodeLists(const ChipCodeLists& other) : m_lists(other.snapshot()) {}

ChipCodeLists& ChipCodeLists::operator=(const ChipCodeLists& other)
{
    if (this != &other) {
        // One lock at a time: the two are never held together.
        std::map<int, CodeList> lists = other.snapshot();
        Threads::Lock guard(m_lock);
        m_lists = std::move(lists);
    }
    return *this;
}

ChipCodeLists::CodeList* ChipCodeLists::list(int chipSet)
{
    Threads::Lock guard(m_lock);
    // An unseen chip set gets an empty list here; map nodes never move, so the pointer stays valid
    // after the lock is released.
    return &m_lists[chipSet];
}

std::map<int, ChipCodeLists::CodeList> ChipCodeLists::snapshot() const
{
    Threads::Lock guard(m_lock);
    return m_lists;
}

}  // namespace Tessor::schema
