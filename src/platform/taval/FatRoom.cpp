#include "platform/taval/FatRoom.h"

#include "platform/taval/CopySource.h"
#include "platform/taval/FatName.h"
#include "platform/taval/FatVolume.h"

#include "core/CeilDivide.h"

namespace Tessor::taval {

namespace {

constexpr uint64_t kEntryBytes = 32;

std::string counted(uint64_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

uint64_t entriesOf(const CopySource::Folder& folder)
{
    uint64_t entries = 0;
    for (const CopySource::Entry& entry : folder.entries) {
        entries += FatName::directoryEntries(entry.name);
    }
    return entries;
}

}  // namespace

uint64_t FatRoom::folderClusters(uint64_t entries, uint64_t clusterBytes)
{
    return ceilDivide((2 + entries) * kEntryBytes, clusterBytes);
}

std::string FatRoom::overflow(const CopySource& what, const FatVolume& volume, const Root& root, int unit)
{
    const std::string where = " on unit " + std::to_string(unit);
    const uint64_t cluster = volume.clusterBytes();
    const uint64_t room = uint64_t(volume.freeClusters()) * cluster;
    uint64_t files = 0;
    uint64_t clusters = 0;
    for (const CopySource::Folder& folder : what.folders()) {
        for (const CopySource::Entry& entry : folder.entries) {
            if (entry.folder >= 0) {
                clusters += folderClusters(entriesOf(what.folders()[size_t(entry.folder)]), cluster);
                continue;
            }
            if (entry.bytes > room) {
                return what.shown(folder, entry) + ": its " + std::to_string(entry.bytes) +
                       " bytes are more than the volume of unit " + std::to_string(unit) + " holds (" +
                       std::to_string(room) + " bytes free)";
            }
            ++files;
            clusters += ceilDivide(entry.bytes, cluster);
        }
    }
    const uint64_t topEntries = entriesOf(what.folders().front());
    const uint64_t topNames = what.folders().front().entries.size();
    if (what.bytes() > room) {
        return "its " + std::to_string(what.bytes()) + " bytes of files do not fit" + where +
               ", whose volume holds at most " + std::to_string(room) + " bytes";
    }
    if (volume.rootEntries() != 0 && root.used + topEntries > root.room) {
        return "its " + counted(topNames, "name") + " at the top take " + std::to_string(topEntries) +
               " root-directory entries" + where + ", whose root directory holds at most " +
               std::to_string(root.room) + " entries, " + std::to_string(root.used) + " of them in use";
    }
    if (volume.rootEntries() == 0 && root.used + topEntries > root.room) {
        clusters += ceilDivide((root.used + topEntries - root.room) * kEntryBytes, cluster);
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
