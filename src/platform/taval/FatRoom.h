// The room a FAT volume gives a copy, read from its boot sector, and which
// of its limits a tree of host files passes: the bytes its clusters hold,
// its clusters (each file and folder takes whole ones), or the entries of a
// FAT12/16 root directory (a long name takes several).
#pragma once

#include <cstdint>
#include <string>

namespace Tessor::taval {

class FatRoom {
public:
    explicit FatRoom(const uint8_t* bootSector);

    // Where the root directory starts, in sectors from the boot sector, and
    // the sectors of it to read for the entries in use: all of a fixed one,
    // the first cluster of a FAT32 one.
    int64_t rootStart() const { return m_rootStart; }
    int rootSectors() const { return m_rootSectors; }

    // Why `source` (a folder, whose entries are copied, or one file) does not
    // fit on unit `unit`, whose root directory held `root` (rootSectors() of
    // it) before the copy; empty when no limit is passed.
    std::string overflow(const std::string& source, const uint8_t* root, int unit) const;

private:
    uint64_t m_clusterBytes = 0;
    uint64_t m_clusters = 0;
    uint64_t m_rootEntries = 0;  // 0: the root grows in clusters
    int64_t m_rootStart = 0;
    int m_rootSectors = 0;
};

}  // namespace Tessor::taval
