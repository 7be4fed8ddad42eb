/*
 * Decides whether a copy fits a FAT volume and, if it does not, returns one sentence saying why.
 * overflow checks in a fixed order and returns the first limit passed. It checks the per-folder
 * entry and path-length limits that no volume lifts, then the root directory's entries, then any
 * single file against the free bytes, then all file bytes, then the whole clusters that files,
 * subfolder directories and a growing FAT32 root take together. An empty string means the copy
 * fits. folderClusters is the shared rule for what a directory costs in clusters.
 */
#include "platform/taval/FatRoom.h"

#include "platform/taval/CopySource.h"
#include "platform/taval/FatLimits.h"
#include "platform/taval/FatVolume.h"

#include "core/CeilDivide.h"

namespace Tessor::taval {

namespace {

// Joins a count with its noun and adds an s unless the count is 1: 0 names, 1 name, 3 names.
std::string counted(uint64_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Why `what` passes a limit no FAT volume goes beyond, whatever its room:
// the entries of a folder, the length of a path. Empty when it does not.
std::string pastFatLimits(const CopySource& what)
{
    for (const CopySource::Folder& folder : what.folders()) {
        // The dots are added before the comparison. Only folders with a parent (parent >= 0) are
        // held to this limit.
        const uint64_t entries = FatRoom::DOTS + folder.directoryEntries;
        if (folder.parent >= 0 && entries > FatLimits::DIRECTORY_ENTRIES) {
            return what.shown(folder) + ": its " + counted(folder.entries.size(), "name") + " take " +
                   std::to_string(entries) + " directory entries with its '.' and '..', more than the " +
                   std::to_string(FatLimits::DIRECTORY_ENTRIES) + " a FAT folder holds";
        }
        // under is the length of the folder's path below the root plus one separator, and names
        // straight under the root add nothing. A relative path of 10 units and a name of 12 give
        // 10 + 1 + 12 = 23.
        const uint64_t under = folder.relative.empty() ? 0 : folder.relativeUnits + 1;
        for (const CopySource::Entry& entry : folder.entries) {
            if (under + entry.nameUnits > FatLimits::LONGEST_PATH) {
                return what.shown(folder, entry) + ": its path on the volume is " +
                       std::to_string(under + entry.nameUnits) + " characters long, more than the " +
                       std::to_string(FatLimits::LONGEST_PATH) + " Windows opens below a volume's root";
            }
        }
    }
    return {};
}

}  // namespace

uint64_t FatRoom::folderClusters(uint64_t entries, uint64_t clusterBytes)
{
    // Rounds the directory's bytes up to whole clusters. With 32-byte entries and 512-byte
    // clusters, 14 entries plus the dots make 512 bytes and one cluster, and 15 entries make two.
    return ceilDivide((DOTS + entries) * FatLimits::ENTRY_BYTES, clusterBytes);
}

std::string FatRoom::overflow(const CopySource& what, const FatVolume& volume, const Root& root, int unit)
{
    // The limits no volume lifts come first, so their message wins over any shortage of room.
    if (std::string past = pastFatLimits(what); !past.empty()) {
        return past;
    }
    const std::string where = " on unit " + std::to_string(unit);
    // A FAT32 root grows by clusters up to what any directory holds.
    const uint64_t rootRoom = volume.rootEntries() != 0 ? root.room : FatLimits::DIRECTORY_ENTRIES;
    const uint64_t topEntries = what.folders().front().directoryEntries;
    // used counts the entries up to the last one in use, so new entries go after it. For example,
    // 500 used plus 20 new in a root of 512 fails.
    if (root.used + topEntries > rootRoom) {
        return "its " + counted(what.folders().front().entries.size(), "name") + " at the top take " +
               std::to_string(topEntries) + " root-directory entries" + where +
               ", whose root directory holds at most " + std::to_string(rootRoom) + " entries, " +
               std::to_string(root.used) + " of them in use";
    }
    const uint64_t cluster = volume.clusterBytes();
    const uint64_t room = uint64_t(volume.freeClusters()) * cluster;
    uint64_t files = 0;
    uint64_t clusters = 0;
    for (const CopySource::Folder& folder : what.folders()) {
        for (const CopySource::Entry& entry : folder.entries) {
            if (entry.folder >= 0) {
                // A subfolder costs the clusters of its own directory, sized from the folder it
                // points to, and it has no bytes of its own.
                clusters += folderClusters(what.folders()[size_t(entry.folder)].directoryEntries, cluster);
                continue;
            }
            // A single file too large for all the free space is named on its own, before totals
            // would hide which one it was.
            if (entry.bytes > room) {
                return what.shown(folder, entry) + ": its " + std::to_string(entry.bytes) +
                       " bytes are more than the volume of unit " + std::to_string(unit) + " holds (" +
                       std::to_string(room) + " bytes free)";
            }
            ++files;
            // Each file rounds up to whole clusters, so 1 byte with 4096-byte clusters takes a
            // full cluster.
            clusters += ceilDivide(entry.bytes, cluster);
        }
    }
    // The byte total is checked before clusters, so a copy short of bytes gets that message rather
    // than a cluster count that also includes slack.
    if (what.bytes() > room) {
        return "its " + std::to_string(what.bytes()) + " bytes of files do not fit" + where +
               ", whose volume holds at most " + std::to_string(room) + " bytes";
    }
    // Only a FAT32 root grows, and entries past the room of its present clusters need new ones.
    // With room 128, used 120 and 20 new, 12 entries of 32 bytes take one more 4096-byte cluster.
    if (volume.rootEntries() == 0 && root.used + topEntries > root.room) {
        clusters += ceilDivide((root.used + topEntries - root.room) * FatLimits::ENTRY_BYTES, cluster);
    }
    if (clusters > volume.freeClusters()) {
        return "its " + counted(files, "file") + " (" + std::to_string(what.bytes()) + " bytes) and " +
               counted(what.folders().size() - 1, "folder") + " take " + std::to_string(clusters) + " clusters of " +
               std::to_string(cluster) + " bytes" + where + ", whose volume has " +
               std::to_string(volume.freeClusters()) + " clusters free";
    }
    return {};
}

}  // namespace Tessor::taval
