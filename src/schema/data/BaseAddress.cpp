/*
 * Converts flash addresses between chip/block/page/sector fields and a device-wide linear sector
 * number. Every constructor reduces its input to those four fields, splitting a disk-wide block by
 * the blocks per chip, and linearSector undoes that split. Geometry comes through geometry(),
 * which prefers the device's current disk info over the stored one, so the same fields can give
 * another number when the device's geometry changes.
 */
#include "schema/data/BaseAddress.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

#include "schema/base/Assert.h"
#include "schema/data/DiskInfo.h"

namespace Tessor::schema {

BaseAddress::BaseAddress(UsbDevice* device, BaseManager* parent, const DiskInfoSource* disk, int block, int page,
                         int sector)
    : BaseData(device, parent, disk, "BaseAddress"), m_page(page), m_sector(sector), m_diskInfoSource(disk)
{
    Sptr<DiskInfo> g = geometry();
    if (g && g->getBlocksPerChip() != 0) {
        splitDiskBlock(block);
    }
    init();
}

// Copies the given address, then drops the copied children, index and m_address so the new object
// stands alone.
BaseAddress::BaseAddress(Sptr<BaseAddress> other) : BaseAddress(*other)
{
    m_children.clear();
    m_index = 0;
    m_address = Sptr<BaseAddress>();
}

BaseAddress::BaseAddress(Sptr<DiskInfo> geometry, int n) : BaseData("BaseAddress")
{
    m_diskInfo = geometry;
    // With 4 sectors per page and 64 pages per block, n = 1000 gives sector 0, page 250 % 64 = 58
    // and disk block 1000 / 256 = 3; with no usable geometry all of n stays in m_sector.
    int spp = geometry ? geometry->getSectorsPerPage() : 0;
    int ppb = geometry ? geometry->getPagesPerBlock() : 0;
    if (spp <= 0 || ppb <= 0) {
        m_sector = n;
    } else {
        m_sector = n % spp;
        m_page = (n / spp) % ppb;
        splitDiskBlock(n / (spp * ppb));
    }
    init();
}

BaseAddress::BaseAddress(const BaseAddress& other)
    : BaseData(other),
      m_chip(other.m_chip),
      m_block(other.m_block),
      m_page(other.m_page),
      m_sector(other.m_sector),
      m_diskInfoSource(other.m_diskInfoSource)
{
    init();
}

BaseAddress& BaseAddress::operator=(const BaseAddress& other)
{
    if (this != &other) {
        BaseData::operator=(other);
        // The fields only mean something against the geometry they were split by.
        m_device = other.m_device;
        m_diskInfoSource = other.m_diskInfoSource;
        m_diskInfo = other.m_diskInfo;
        m_chip = other.m_chip;
        m_block = other.m_block;
        m_page = other.m_page;
        m_sector = other.m_sector;
    }
    return *this;
}

BaseAddress::~BaseAddress() = default;

int BaseAddress::init()
{
    // A device-less address is fine as long as it was given a geometry.
    TESSOR_ASSERT(m_device != nullptr || m_diskInfo);
    return 0;
}

void BaseAddress::myLog()
{
    std::snprintf(m_logText, sizeof(m_logText), "%s(%d:%d:%d:%d(%" PRId64 "))", getName(), m_chip, m_block,
                  m_page, m_sector, linearSector());
}

void BaseAddress::setBlockNo(int b)
{
    Sptr<DiskInfo> g = geometry();
    if (g && g->getBlocksPerChip() != 0) {
        splitDiskBlock(b);
    } else {
        m_chip = 0;
        m_block = b;
    }
}

int BaseAddress::getPhyAddress() const
{
    // Past what an int counts lies no device's sector: a command given -1 is
    // refused where a wrapped number would reach some other sector.
    const int64_t n = linearSector();
    return n >= 0 && n <= std::numeric_limits<int>::max() ? static_cast<int>(n) : -1;
}

int64_t BaseAddress::linearSector() const
{
    Sptr<DiskInfo> g = geometry();
    if (!g) {
        return m_sector;
    }
    // Done in 64 bits so large chip counts cannot overflow. With 2 blocks per chip, address
    // 1:1:58:0 gives ((1*2+1)*64+58)*4+0 = 1000, the inverse of the split made by the geometry
    // constructor.
    return ((int64_t{m_chip} * g->getBlocksPerChip() + m_block) * g->getPagesPerBlock() + m_page) *
               g->getSectorsPerPage() +
           m_sector;
}

Sptr<DiskInfo> BaseAddress::geometry() const
{
    // The device's current disk info wins; the stored geometry is used only when there is no
    // source or it has none yet.
    if (m_diskInfoSource != nullptr) {
        Sptr<DiskInfo> current = m_diskInfoSource->getDiskInfo();
        if (current) {
            return current;
        }
    }
    return m_diskInfo;
}

void BaseAddress::splitDiskBlock(int diskBlock)
{
    Sptr<DiskInfo> g = geometry();
    int bpc = g ? g->getBlocksPerChip() : 0;
    // Without geometry the whole disk block is kept as a block of chip 0; otherwise 2050 with 1024
    // blocks per chip becomes chip 2, block 2.
    if (bpc <= 0) {
        m_chip = 0;
        m_block = diskBlock;
        return;
    }
    m_chip = diskBlock / bpc;
    m_block = diskBlock % bpc;
}

}  // namespace Tessor::schema
