// Writes what a copy is given into a FAT volume, as a FAT driver would: each
// folder's entries in one go, every name with its short name or its long
// name and alias (see ShortNames), each file's bytes into clusters taken in
// order, the top entries after those the root directory holds already. The
// work grows with the entries and bytes copied, whatever their names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/taval/CopySource.h"
#include "platform/taval/FatName.h"
#include "platform/taval/FatRoom.h"
#include "platform/taval/FatVolume.h"

namespace Tessor::taval {

class VolumeCopy {
public:
    using StopCheck = std::function<bool()>;

    VolumeCopy(const CopySource& what, FatVolume& volume) : m_what(what), m_volume(volume) {}

    // Reads the root directory as it is: false when the disk fails, or with
    // `why` when the volume has none.
    [[nodiscard]] bool readRoot(std::string* why);
    // The root as the room a copy needs counts it (after readRoot).
    FatRoom::Root root() const;
    // Writes every folder and file and then the FATs: false when `stop`
    // (asked between writes) ended it, with `refusal` empty, or why not.
    [[nodiscard]] bool write(const StopCheck& stop, std::string* refusal);

private:
    // The entries of folder `index` and its own cluster, its parent's;
    // its subfolders are given theirs.
    [[nodiscard]] bool writeFolder(int index, uint32_t own, uint32_t parent, const StopCheck& stop,
                                   std::string* refusal);
    // Writes the bytes of `entry` of `folder` into clusters it takes, the
    // first of them in `first` (0 for an empty file).
    [[nodiscard]] bool writeFile(const CopySource::Folder& folder, const CopySource::Entry& entry,
                                 const StopCheck& stop, uint32_t* first, std::string* refusal);
    // Writes `entries` (whole clusters) into the clusters `clusters`.
    [[nodiscard]] bool writeClusters(const std::vector<uint32_t>& clusters, const std::vector<uint8_t>& bytes,
                                     std::string* refusal);
    [[nodiscard]] bool writeRoot(const std::vector<uint8_t>& entries, std::string* refusal);

    const CopySource& m_what;
    FatVolume& m_volume;
    std::vector<uint8_t> m_root;      // the root directory's entries as read
    std::vector<uint32_t> m_rootClusters;  // of a FAT32 root
    uint64_t m_rootUsed = 0;
    std::vector<FatName::ShortBytes> m_rootNames;
};

}  // namespace Tessor::taval
