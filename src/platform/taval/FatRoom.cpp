#include "platform/taval/FatRoom.h"

#include <filesystem>
#include <system_error>

#include "platform/taval/FatName.h"

#include "core/ByteOrder.h"
#include "core/CeilDivide.h"
#include "core/Sector.h"

namespace Tessor::taval {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kEntryBytes = 32;
constexpr uint8_t kEndOfDirectory = 0x00;
constexpr uint8_t kDeleted = 0xE5;

// What a copy writes: its files and their bytes, its folders, and the
// clusters and top-level directory entries they take.
struct Need {
    uint64_t bytes = 0;
    uint64_t files = 0;
    uint64_t folders = 0;
    uint64_t clusters = 0;
    uint64_t topNames = 0;
    uint64_t topEntries = 0;
};

// The directory entries the entries of `folder` take; `names` counts them.
uint64_t entriesIn(const fs::path& folder, uint64_t* names)
{
    uint64_t entries = 0;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        entries += FatName::directoryEntries(e.path().filename().string());
        ++*names;
    }
    return entries;
}

Need needOf(const fs::path& source, uint64_t clusterBytes)
{
    Need need;
    std::error_code ec;
    const auto addFile = [&](const fs::path& file) {
        const uint64_t size = fs::file_size(file, ec);
        need.bytes += ec ? 0 : size;
        need.clusters += ec ? 0 : ceilDivide(size, clusterBytes);
        ++need.files;
    };
    if (!fs::is_directory(source, ec)) {
        addFile(source);
        need.topNames = 1;
        need.topEntries = FatName::directoryEntries(source.filename().string());
        return need;
    }
    need.topEntries = entriesIn(source, &need.topNames);
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) {
            uint64_t names = 0;
            // Its own "." and ".." besides its entries.
            need.clusters += ceilDivide((2 + entriesIn(it->path(), &names)) * kEntryBytes, clusterBytes);
            ++need.folders;
        } else {
            addFile(it->path());
        }
    }
    return need;
}

std::string counted(uint64_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

FatRoom::FatRoom(const uint8_t* boot)
{
    const uint64_t clusterSectors = boot[13];
    const uint64_t total = fieldAt<Le16>(boot + 19) != 0 ? fieldAt<Le16>(boot + 19) : fieldAt<Le32>(boot + 32);
    const uint16_t fatSectors16 = fieldAt<Le16>(boot + 22);
    const uint64_t fatSectors = fatSectors16 != 0 ? fatSectors16 : fieldAt<Le32>(boot + 36);
    m_rootEntries = fieldAt<Le16>(boot + 17);
    const uint64_t rootSectors = ceilDivide<uint64_t>(m_rootEntries * kEntryBytes, SECTOR_BYTES);
    const uint64_t beforeRoot = fieldAt<Le16>(boot + 14) + boot[16] * fatSectors;
    const uint64_t system = beforeRoot + rootSectors;
    if (clusterSectors == 0 || total <= system) {
        return;
    }
    m_clusterBytes = clusterSectors * SECTOR_BYTES;
    m_clusters = (total - system) / clusterSectors;
    m_rootStart = int64_t(beforeRoot);
    m_rootSectors = int(rootSectors);
    if (m_rootEntries == 0) {
        const uint64_t firstCluster = fieldAt<Le32>(boot + 44);
        m_rootStart = int64_t(system + (firstCluster >= 2 ? firstCluster - 2 : 0) * clusterSectors);
        m_rootSectors = int(clusterSectors);
    }
}

std::string FatRoom::overflow(const std::string& source, const uint8_t* root, int unit) const
{
    if (m_clusterBytes == 0) {
        return {};
    }
    uint64_t rootUsed = 0;
    for (uint64_t at = 0; at < uint64_t(m_rootSectors) * SECTOR_BYTES && root[at] != kEndOfDirectory;
         at += kEntryBytes) {
        rootUsed += root[at] != kDeleted ? 1 : 0;
    }
    Need need = needOf(fs::path(source), m_clusterBytes);
    if (m_rootEntries == 0) {
        need.clusters += ceilDivide((rootUsed + need.topEntries) * kEntryBytes, m_clusterBytes);
    }
    const std::string where = " on unit " + std::to_string(unit);
    if (need.bytes > m_clusters * m_clusterBytes) {
        return "its " + std::to_string(need.bytes) + " bytes of files do not fit" + where +
               ", whose volume holds at most " + std::to_string(m_clusters * m_clusterBytes) + " bytes";
    }
    if (m_rootEntries != 0 && rootUsed + need.topEntries > m_rootEntries) {
        return "its " + counted(need.topNames, "name") + " at the top take " + std::to_string(need.topEntries) +
               " root-directory entries" + where + ", whose root directory holds at most " +
               std::to_string(m_rootEntries) + " entries, " + std::to_string(rootUsed) + " of them in use";
    }
    if (need.clusters > m_clusters) {
        return "its " + counted(need.files, "file") + " (" + std::to_string(need.bytes) + " bytes) and " +
               counted(need.folders, "folder") + " take " + std::to_string(need.clusters) + " clusters of " +
               std::to_string(m_clusterBytes) + " bytes" + where + ", whose volume has " +
               std::to_string(m_clusters) + " clusters";
    }
    return {};
}

}  // namespace Tessor::taval
