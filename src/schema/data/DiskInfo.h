// Flash geometry of one device.
#pragma once

namespace Tessor::schema {

class DiskInfo {
public:
    DiskInfo() = default;
    DiskInfo(int chips, int blocks, int pages, int sectors)
        : m_chipsPerDisk(chips), m_blocksPerChip(blocks), m_pagesPerBlock(pages), m_sectorsPerPage(sectors)
    {
    }
    virtual ~DiskInfo() = default;

    int getChipsPerDisk() const { return m_chipsPerDisk; }
    int getBlocksPerChip() const { return m_blocksPerChip; }
    int getPagesPerBlock() const { return m_pagesPerBlock; }
    int getSectorsPerPage() const { return m_sectorsPerPage; }

    // Every total is the product of the per-level counts above it; for 2 chips, 1024 blocks, 64
    // pages and 4 sectors, getTotalSectors gives 2 x 1024 x 64 x 4 = 524288.
    int getSectorsPerBlock() const { return m_sectorsPerPage * m_pagesPerBlock; }
    int getTotalBlocks() const { return m_blocksPerChip * m_chipsPerDisk; }
    int getTotalPages() const { return m_pagesPerBlock * m_blocksPerChip * m_chipsPerDisk; }
    int getTotalSectors() const { return m_sectorsPerPage * m_pagesPerBlock * m_blocksPerChip * m_chipsPerDisk; }

private:
    // All four counts start at zero, so a default DiskInfo reports zero for every total.
    int m_chipsPerDisk = 0;
    int m_blocksPerChip = 0;
    int m_pagesPerBlock = 0;
    int m_sectorsPerPage = 0;
};

}  // namespace Tessor::schema
