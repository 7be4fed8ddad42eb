// A FAT12, FAT16 or FAT32 volume as a copy writes into it, reached through
// a read and a write of sectors counted from its boot sector: its layout
// from the boot sector, its first FAT held in memory while clusters are
// taken, and every change written back to each FAT, with the free clusters
// a FAT32 volume's information sector counts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Tessor::taval {

class FatVolume {
public:
    using Read = std::function<bool(int64_t first, int64_t count, uint8_t* out)>;
    using Write = std::function<bool(int64_t first, int64_t count, const uint8_t* data)>;

    FatVolume(Read read, Write write) : m_read(std::move(read)), m_write(std::move(write)) {}

    // Reads the boot sector and the first FAT: false when they make no FAT
    // volume, why in `why` (empty when the disk could not be read).
    [[nodiscard]] bool load(std::string* why);

    uint64_t clusterBytes() const { return m_clusterBytes; }
    uint32_t clusters() const { return m_clusters; }
    uint32_t freeClusters() const { return m_free; }
    // The root directory: a fixed one of rootEntries() entries from
    // rootStart() (FAT12/16), else the chain from rootCluster().
    uint32_t rootEntries() const { return m_rootEntries; }
    int64_t rootStart() const { return m_rootStart; }
    uint32_t rootCluster() const { return m_rootCluster; }
    int64_t sectorOf(uint32_t cluster) const;

    // The clusters of the chain from `first`, in order; it ends at a mark
    // of its end or at anything else than a cluster of the volume.
    std::vector<uint32_t> chain(uint32_t first) const;
    // Takes `count` free clusters (at least one) as a chain, linked after
    // the chain's end `after` when it is not 0; empty when fewer are free.
    std::vector<uint32_t> take(uint32_t count, uint32_t after = 0);

    [[nodiscard]] bool read(int64_t first, int64_t count, uint8_t* out) const { return m_read(first, count, out); }
    [[nodiscard]] bool write(int64_t first, int64_t count, const uint8_t* data) const
    {
        return m_write(first, count, data);
    }
    // Writes the FAT sectors changed to every FAT, and the free clusters.
    [[nodiscard]] bool flush();

private:
    uint32_t entry(uint32_t cluster) const;
    void setEntry(uint32_t cluster, uint32_t value);
    uint32_t endMark() const;

    Read m_read;
    Write m_write;
    int m_bits = 0;  // of a FAT entry
    uint64_t m_clusterBytes = 0;
    uint32_t m_clusterSectors = 0;
    uint32_t m_clusters = 0;
    uint32_t m_free = 0;
    uint32_t m_next = 2;  // where the next free cluster is looked for
    int64_t m_fatStart = 0;
    int64_t m_fatSectors = 0;
    int m_fats = 0;
    int64_t m_dataStart = 0;
    uint32_t m_rootEntries = 0;
    int64_t m_rootStart = 0;
    uint32_t m_rootCluster = 0;
    int64_t m_infoSector = 0;  // 0: none to keep
    std::vector<uint8_t> m_fat;
    std::vector<bool> m_changed;  // by sector of the FAT
};

}  // namespace Tessor::taval
