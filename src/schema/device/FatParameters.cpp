/*
 * Works out a FAT volume's geometry from its type, capacity and hidden sectors. compute() sets the
 * root directory and the reserved area, then picks a cluster size: from a capacity table for FAT16
 * and FAT32, or by trial for FAT12. sizeFat() then grows the FAT until it covers the clusters that
 * are left. clusterCount() and fatEntries() let that loop test whether the FAT is large enough.
 */
#include "schema/device/FatParameters.h"

#include "core/CeilDivide.h"
#include "core/Sector.h"

#include <algorithm>

namespace Tessor::schema {

namespace {

struct ClusterRow {
    uint32_t capacity;
    uint8_t sectorsPerCluster;
};

constexpr ClusterRow kFat16Table[] = {{8400, 0},     {32680, 2},    {262144, 4},     {524288, 8},
                                      {1048576, 16}, {2097152, 32}, {4194304, 64},   {0xFFFFFFFF, 0}};
constexpr ClusterRow kFat32Table[] = {{66600, 0},    {532480, 1},    {16777216, 8},
                                      {33554432, 16}, {67108864, 32}, {0xFFFFFFFF, 64}};
constexpr uint32_t kFat12SectorsPerCluster[] = {1, 2, 4, 8, 16, 32, 64, 128};

// Returns the cluster size of the first row whose capacity is at least the one asked, so the rows
// must rise. For example, 100000 against the FAT16 table stops at the 262144 row and gives 4.
template <size_t N>
uint8_t lookUp(const ClusterRow (&table)[N], uint32_t capacity)
{
    for (const ClusterRow& row : table) {
        if (row.capacity >= capacity) {
            return row.sectorsPerCluster;
        }
    }
    return 0;
}

uint32_t roundUp8(uint32_t n) { return (n + 7) & ~uint32_t(7); }

// The FAT size the formula gives, then grown by whole 8-sector steps until
// it maps every cluster: the formula's value stands whenever it is enough.
void sizeFat(FatParameters& p)
{
    const uint32_t spc = p.sectorsPerCluster;
    const uint64_t overhead = uint64_t(p.rootSectors) + p.reservedSectors;
    const uint64_t room = p.totalSectors > overhead ? p.totalSectors - overhead : 0;
    if (p.type == FatParameters::FAT32) {
        p.sectorsPerFat = roundUp8(ceilDivide(room, 128ull * spc + 2));
    } else {
        // Example: with 99960 sectors of room and 4 sectors per cluster, ceil(99960 / 1026) = 98.
        // That rounds up to 104, which is under the 256 cap.
        const uint32_t n = static_cast<uint16_t>(ceilDivide(room, 256ull * spc + 2));
        p.sectorsPerFat = std::min<uint32_t>(roundUp8(n), 256);
    }
    // Each step takes 8 more sectors per FAT out of the data area, so the cluster count falls. The
    // loop also ends when the count reaches 0, so a volume too small for any FAT stops here.
    while (!p.mapsEveryCluster() && p.clusterCount() > 0) {
        p.sectorsPerFat += 8;
    }
}

}  // namespace

FatParameters FatParameters::compute(int type, uint32_t capacity, uint32_t hidden)
{
    FatParameters p;
    // Any other type becomes 0 and returns below with neither cluster size nor FAT size set.
    p.type = (type == FAT12 || type == FAT16 || type == FAT32) ? type : 0;
    p.totalSectors = capacity > hidden ? capacity - hidden : 0;
    p.big = p.totalSectors > 65535;
    // One block of 512 entries for each whole 65535 sectors, and at least one block: 131070
    // sectors give 1024 entries.
    p.rootEntries = static_cast<uint16_t>(512u * std::max<uint32_t>(1, p.totalSectors / 65535));
    p.rootSectors = static_cast<uint16_t>(roundUp8(std::max<uint32_t>(32, p.rootEntries * 32u / SECTOR_BYTES)));
    if (p.type == FAT32) {
        p.reservedSectors = p.big ? 32 : 8;
        p.tableCell = lookUp(kFat32Table, capacity);
    } else {
        p.reservedSectors = 8;
        p.tableCell = p.type == FAT16 ? lookUp(kFat16Table, capacity) : 0;
    }
    if (p.type == 0) {
        return p;
    }
    if (p.type != FAT12) {
        p.sectorsPerCluster = p.tableCell == 0 ? 1 : p.tableCell;
        sizeFat(p);
        return p;
    }
    // FAT12: the smallest cluster that keeps the count below the FAT12 limit,
    // or readers take the volume for FAT16.
    for (uint32_t spc : kFat12SectorsPerCluster) {
        p.sectorsPerCluster = static_cast<uint8_t>(spc);
        sizeFat(p);
        // If no size brings the count under the limit, the last size tried, 128, stays.
        if (p.clusterCount() < FAT12_CLUSTER_LIMIT) {
            break;
        }
    }
    return p;
}

uint32_t FatParameters::clusterCount() const
{
    // FAT32 keeps its root directory in the data area, so only FAT12 and FAT16 count rootSectors
    // before the first cluster.
    const uint64_t before = uint64_t(reservedSectors) + uint64_t(fatCount) * sectorsPerFat +
                            (type == FAT32 ? 0 : rootSectors);
    if (sectorsPerCluster == 0 || before >= totalSectors) {
        return 0;
    }
    return static_cast<uint32_t>((totalSectors - before) / sectorsPerCluster);
}

uint64_t FatParameters::fatEntries() const
{
    const uint64_t bytes = uint64_t(sectorsPerFat) * SECTOR_BYTES;
    switch (type) {
    case FAT12:
        // A FAT12 entry takes one and a half bytes, a FAT16 entry two and a FAT32 entry four.
        return bytes * 2 / 3;
    case FAT16:
        return bytes / 2;
    case FAT32:
        return bytes / 4;
    default:
        return 0;
    }
}

}  // namespace Tessor::schema
