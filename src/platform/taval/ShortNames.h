// The short names of one folder's entries: a name kept as a short name alone
// takes its own, every other one an alias by FAT's rules (its basis, the
// first characters of its base and extension in capitals, with a numeric
// tail "~n" unless the basis is the name itself), none taken twice and none
// reading as another entry's name. Tails are counted per basis as cut for
// them, so a folder of many names alike, or of many bases that are cut
// alike, costs no more per name than one of a few.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/taval/FatName.h"

namespace Tessor::taval {

class ShortNames {
public:
    struct Entry {
        FatName::ShortBytes bytes;
        uint8_t caseFlags;
        bool longName;  // the name goes into long-name entries before it
    };
    // The entries of `names` (all of one folder, each held and kept by the
    // volume and no two of one key), in their order; `taken` are the short
    // names the folder holds already.
    static std::vector<Entry> of(const std::vector<std::string>& names,
                                 const std::vector<FatName::ShortBytes>& taken = {});
};

}  // namespace Tessor::taval
