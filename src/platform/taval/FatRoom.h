// The room a FAT volume gives a copy, and which of its limits what the copy
// is given passes: the entries of a folder or of the root directory (a long
// name takes several; a FAT12/16 root holds a fixed number), the length of a
// path, the bytes its free clusters hold, or its free clusters (each file
// and folder takes whole ones, a folder's entries and a growing root
// directory too). The size of a file the walk checks (see CopySource).
#pragma once

#include <cstdint>
#include <string>

namespace Tessor::taval {

class CopySource;
class FatVolume;

class FatRoom {
public:
    // The root directory before the copy: the entries up to its last one in
    // use, and the entries it holds (those of its clusters for a FAT32 one,
    // which grows by clusters).
    struct Root {
        uint64_t used;
        uint64_t room;
    };
    // The entries a folder's "." and ".." take.
    static constexpr uint64_t DOTS = 2;
    // The clusters a folder of `entries` directory entries takes, its own
    // "." and ".." besides.
    static uint64_t folderClusters(uint64_t entries, uint64_t clusterBytes);
    // Why `what` does not fit on `volume`, the volume of unit `unit`; empty
    // when no limit is passed.
    static std::string overflow(const CopySource& what, const FatVolume& volume, const Root& root, int unit);
};

}  // namespace Tessor::taval
