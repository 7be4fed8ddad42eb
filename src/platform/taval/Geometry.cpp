/*
 * Checks sector ranges against the blocks and pages a triple-level-cell part lacks, and turns a
 * chip-relative sector into a device-wide one.
 */
#include "platform/taval/Geometry.h"

namespace Tessor::taval {

bool Geometry::allExist(int64_t first, int64_t count) const {
    if (!isTlc()) {
        return true;
    }
    // Tests one sector per page: the step jumps to the next page's first sector, since exists
    // decides per page.
    for (int64_t s = first; s < first + count; s += sectorsPerPage - (s % sectorsPerPage)) {
        if (!exists(s)) {
            return false;
        }
    }
    return true;
}

int64_t normaliseSector(const Geometry& g, int chip, int64_t sector, bool* disagrees) {
    *disagrees = false;
    if (chip < 0 || chip >= g.chips || sector < 0) {
        return -1;
    }
    const int64_t spc = g.sectorsPerChip();
    if (sector >= spc) {
        if (sector >= g.totalSectors()) {
            return -1;
        }
        *disagrees = sector / spc != chip;
        return sector;
    }
    return chip * spc + sector;
}

}  // namespace Tessor::taval
