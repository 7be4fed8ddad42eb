// The code image files of each chip set, asked for by device threads while
// the configuration may still add to them. A copy has a lock of its own.
#pragma once

#include <list>
#include <map>
#include <string>

#include "schema/base/Mutex.h"

namespace Tessor::schema {

class ChipCodeLists {
public:
    using CodeList = std::list<std::string>;

    ChipCodeLists() = default;
    ChipCodeLists(const ChipCodeLists& other);
    ChipCodeLists& operator=(const ChipCodeLists& other);
    ~ChipCodeLists() = default;

    // Never null; a list stays where it is as long as the lists live.
    CodeList* list(int chipSet);

private:
    std::map<int, CodeList> snapshot() const;

    std::map<int, CodeList> m_lists;
    mutable Threads::Mutex m_lock;
};

}  // namespace Tessor::schema
