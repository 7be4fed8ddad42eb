/*
 * Reads a FAT volume's layout from its boot sector, keeps its first FAT in memory, hands out free
 * clusters as chains and writes the changed FAT sectors back. load must succeed before any other
 * call: it fixes the geometry, picks the FAT width from the cluster count alone, reads the FAT and
 * counts free entries. take changes only the in-memory FAT through setEntry, which marks each
 * touched sector in m_changed. flush copies those sectors to every FAT on disk and, for FAT32 with
 * an information sector, records the free count and the next search point.
 */
#include "platform/taval/FatVolume.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "platform/taval/FatLimits.h"

namespace Tessor::taval {

namespace {

// The cluster counts below which a volume is FAT12 and FAT16.
constexpr uint32_t kFat16Clusters = 4085;
constexpr uint32_t kFat32Clusters = 65525;
// Entries 0 and 1 of a FAT are reserved, so data clusters are numbered from 2.
constexpr uint32_t kFirstCluster = 2;
constexpr uint32_t kInfoLead = 0x41615252;    // "RRaA"
constexpr uint32_t kInfoStruct = 0x61417272;  // "rrAa"
// Byte offsets in the information sector where flush stores m_free and m_next.
constexpr int kInfoFree = 488;
constexpr int kInfoNext = 492;

}  // namespace

bool FatVolume::load(std::string* why)
{
    uint8_t boot[SECTOR_BYTES];
    // A failed read leaves why empty, which tells it apart from a sector that reads but holds no
    // FAT layout.
    if (!read(0, 1, boot)) {
        why->clear();
        return false;
    }
    // These are fields of the BIOS parameter block, stored little-endian at fixed offsets of the
    // boot sector.
    const uint32_t sectorBytes = fieldAt<Le16>(boot + 11);
    m_clusterSectors = boot[13];
    const uint32_t reserved = fieldAt<Le16>(boot + 14);
    m_fats = boot[16];
    m_rootEntries = fieldAt<Le16>(boot + 17);
    // The 16-bit count is 0 when the total needs the 32-bit field, and the sectors per FAT are
    // read the same way.
    const uint64_t total = fieldAt<Le16>(boot + 19) != 0 ? fieldAt<Le16>(boot + 19) : fieldAt<Le32>(boot + 32);
    m_fatSectors = fieldAt<Le16>(boot + 22) != 0 ? fieldAt<Le16>(boot + 22) : fieldAt<Le32>(boot + 36);
    m_fatStart = reserved;
    m_rootStart = m_fatStart + int64_t(m_fats) * m_fatSectors;
    // The fixed root sits between the FATs and the data and is rounded up to whole sectors. A
    // FAT32 volume has 0 root entries, so it has no such area. With 1 reserved sector and 2 FATs
    // of 9 sectors, the root starts at 19.
    m_dataStart =
        m_rootStart + int64_t(ceilDivide<uint64_t>(uint64_t(m_rootEntries) * FatLimits::ENTRY_BYTES, SECTOR_BYTES));
    // Sectors per cluster must be a nonzero power of two, since x & (x - 1) is 0 only then. Data
    // must start before the volume ends, so the subtraction below cannot go negative.
    if (sectorBytes != SECTOR_BYTES || m_clusterSectors == 0 || (m_clusterSectors & (m_clusterSectors - 1)) != 0 ||
        reserved == 0 || m_fats == 0 || m_fatSectors == 0 || total <= uint64_t(m_dataStart)) {
        *why = "its boot sector describes no FAT volume";
        return false;
    }
    m_clusterBytes = uint64_t(m_clusterSectors) * SECTOR_BYTES;
    // Sectors past the last whole cluster are left unused.
    m_clusters = uint32_t((total - uint64_t(m_dataStart)) / m_clusterSectors);
    // The width follows the cluster count: 4084 clusters make FAT12, 4085 make FAT16 and 65525
    // make FAT32.
    m_bits = m_clusters < kFat16Clusters ? 12 : m_clusters < kFat32Clusters ? 16 : 32;
    // The FAT must hold an m_bits entry for every cluster plus the two reserved ones, and only
    // FAT32 may lack a fixed root.
    if (uint64_t(m_fatSectors) * SECTOR_BYTES * 8 < (uint64_t(m_clusters) + kFirstCluster) * uint64_t(m_bits) ||
        (m_bits == 32) != (m_rootEntries == 0)) {
        *why = "its boot sector describes no FAT volume";
        return false;
    }
    if (m_bits == 32) {
        m_rootCluster = fieldAt<Le32>(boot + 44);
        const uint32_t info = fieldAt<Le16>(boot + 48);
        uint8_t sector[SECTOR_BYTES];
        // The information sector is kept only if it lies inside the reserved area and carries both
        // signatures. Otherwise m_infoSector stays 0 and flush leaves it alone.
        if (info != 0 && info < reserved && read(info, 1, sector) && fieldAt<Le32>(sector) == kInfoLead &&
            fieldAt<Le32>(sector + 484) == kInfoStruct) {
            m_infoSector = info;
        }
    }
    m_fat.resize(size_t(m_fatSectors) * SECTOR_BYTES);
    // One flag per FAT sector, all clear until setEntry marks one.
    m_changed.assign(size_t(m_fatSectors), false);
    if (!read(m_fatStart, m_fatSectors, m_fat.data())) {
        why->clear();
        return false;
    }
    m_free = 0;
    // A zero entry is a free cluster.
    for (uint32_t c = kFirstCluster; c < m_clusters + kFirstCluster; ++c) {
        m_free += entry(c) == 0 ? 1 : 0;
    }
    return true;
}

int64_t FatVolume::sectorOf(uint32_t cluster) const
{
    // Cluster 2 is the first after m_dataStart. With data at sector 100 and 4 sectors per cluster,
    // cluster 5 starts at 100 + 3 * 4 = 112.
    return m_dataStart + int64_t(cluster - kFirstCluster) * m_clusterSectors;
}

uint32_t FatVolume::entry(uint32_t cluster) const
{
    if (m_bits == 12) {
        // FAT12 packs two 12-bit entries in three bytes. The 16 bits at cluster * 3 / 2 hold this
        // entry in their high 12 bits for an odd cluster and their low 12 for an even one, so
        // cluster 3 reads bytes 4 and 5 and shifts right by 4.
        const uint32_t pair = fieldAt<Le16>(&m_fat[cluster * 3 / 2]);
        return cluster % 2 != 0 ? pair >> 4 : pair & 0xFFF;
    }
    // The top four bits of a FAT32 entry are not part of the cluster number.
    return m_bits == 16 ? fieldAt<Le16>(&m_fat[cluster * 2]) : fieldAt<Le32>(&m_fat[cluster * 4]) & 0x0FFFFFFF;
}

void FatVolume::setEntry(uint32_t cluster, uint32_t value)
{
    size_t at = 0;
    size_t bytes = 2;
    if (m_bits == 12) {
        at = cluster * 3 / 2;
        const uint32_t pair = fieldAt<Le16>(&m_fat[at]);
        // The four bits of the neighbouring entry that share the pair are kept.
        putFieldAt<Le16>(&m_fat[at], cluster % 2 != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | value);
    } else if (m_bits == 16) {
        at = cluster * 2;
        putFieldAt<Le16>(&m_fat[at], value);
    } else {
        at = cluster * 4;
        bytes = 4;
        // The top four bits are not the entry's.
        putFieldAt<Le32>(&m_fat[at], (fieldAt<Le32>(&m_fat[at]) & 0xF0000000) | value);
    }
    // An entry may cross a sector boundary; with 512-byte sectors, a FAT12 pair at byte 511
    // reaches byte 512. The sectors of its first and last byte are therefore both marked.
    m_changed[at / SECTOR_BYTES] = true;
    m_changed[(at + bytes - 1) / SECTOR_BYTES] = true;
}

uint32_t FatVolume::endMark() const
{
    return m_bits == 12 ? 0xFFF : m_bits == 16 ? 0xFFFF : 0x0FFFFFFF;
}

std::vector<uint32_t> FatVolume::chain(uint32_t first) const
{
    std::vector<uint32_t> clusters;
    // A chain cannot be longer than the volume: a loop ends there.
    for (uint32_t c = first; c >= kFirstCluster && c < m_clusters + kFirstCluster && clusters.size() < m_clusters;
         c = entry(c)) {
        clusters.push_back(c);
    }
    return clusters;
}

std::vector<uint32_t> FatVolume::take(uint32_t count, uint32_t after)
{
    std::vector<uint32_t> clusters;
    // When fewer clusters are free than asked, the FAT is left untouched and the result is empty.
    if (count == 0 || count > m_free) {
        return clusters;
    }
    clusters.reserve(count);
    // This is next-fit: the search resumes at m_next, wraps from the last cluster back to 2, and
    // looks at each cluster at most once.
    for (uint32_t looked = 0; clusters.size() < count && looked < m_clusters; ++looked) {
        const uint32_t c = m_next;
        m_next = m_next + 1 < m_clusters + kFirstCluster ? m_next + 1 : kFirstCluster;
        if (entry(c) == 0) {
            clusters.push_back(c);
        }
    }
    uint32_t previous = after;
    for (const uint32_t c : clusters) {
        // With after 0 the first cluster starts a new chain; otherwise the old end is linked to
        // it. Each cluster is then linked to the next.
        if (previous != 0) {
            setEntry(previous, c);
        }
        previous = c;
    }
    setEntry(previous, endMark());
    m_free -= count;
    return clusters;
}

bool FatVolume::flush()
{
    for (size_t s = 0; s < m_changed.size();) {
        if (!m_changed[s]) {
            ++s;
            continue;
        }
        // Each run of adjacent changed sectors is cleared and written in one call.
        size_t end = s;
        while (end < m_changed.size() && m_changed[end]) {
            m_changed[end++] = false;
        }
        // The same run goes into every FAT copy, each copy starting m_fatSectors after the one
        // before.
        for (int f = 0; f < m_fats; ++f) {
            if (!write(m_fatStart + int64_t(f) * m_fatSectors + int64_t(s), int64_t(end - s),
                       &m_fat[s * SECTOR_BYTES])) {
                return false;
            }
        }
        s = end;
    }
    if (m_infoSector == 0) {
        return true;
    }
    uint8_t info[SECTOR_BYTES];
    // The sector is read first so that only the two counters change.
    if (!read(m_infoSector, 1, info)) {
        return false;
    }
    putFieldAt<Le32>(info + kInfoFree, m_free);
    putFieldAt<Le32>(info + kInfoNext, m_next);
    return write(m_infoSector, 1, info);
}

}  // namespace Tessor::taval
