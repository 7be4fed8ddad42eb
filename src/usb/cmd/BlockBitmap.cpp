/*
 * Keeps one bit per block, set when the block is bad or taken, judged from the sector bitmap it is
 * built on: a block is bad when any of its judged sectors is marked. The bitmap is the block count
 * over 8, rounded up, in bytes. replaceBy folds it into a multi-plane form or expands it back by
 * swapping m_buffer, so later isBad calls read the new form. Good blocks are handed to block sets.
 * Blocks taken for the bitmap's own place or for photo-frame data are marked in both bitmaps.
 * writeFlash stores the bitmap as one sector next to the sector-bitmap image.
 */
#include "usb/cmd/BlockBitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ByteOrder.h"
#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/PlaneInfo.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/BitRange.h"
#include "usb/cmd/BlockSet.h"
#include "usb/cmd/SectorBitmap.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

namespace {

// Photo-frame blocks are taken past the first good blocks of the flash.
constexpr int kReservedGoodBlocks = 11;

}  // namespace

BlockBitmap::BlockBitmap(SectorBitmap* sectorBitmap)
    : BaseCmdData(sectorBitmap->getDevice(), "BlockBitmap"),
      m_sectorBitmap(sectorBitmap),
      m_geometry(sectorBitmap->getGeometry())
{
    CPLOG(7, "constructing BlockBitmap.....");
    // The disk info is made before init(), so that addressOf has it when there is no device.
    m_diskInfo = m_geometry.toDiskInfo();
    init();
}

int BlockBitmap::myInit()
{
    m_totalBlocks = m_geometry.totalBlocks();
    // For example, 1000 blocks need 125 bytes, and 1001 blocks need 126.
    m_length = ceilDivide(m_totalBlocks, 8);
    CPLOG(7, "BlockBitmap with length of %d", m_length);
    // This is only logged; a bitmap longer than one block is still built.
    if (int64_t(m_length) > int64_t(m_geometry.sectorsPerBlock()) * SECTOR_BYTES) {
        CPLOG(4, "Length of Block Bitmap is bigger than one block space");
    }
    return 0;
}

int BlockBitmap::myInitLater()
{
    // Judging without a device gives priority 0, so every sector of each block is judged.
    setAsGood();
    (void)update(nullptr);  // judged in memory: nothing can fail
    return 0;
}

namespace {

int priorityOf(schema::UsbDevice* device)
{
    // A null device gives priority 0; only priority 3 changes how much of each block is judged.
    return device != nullptr ? device->getScanConfig()->getScanPriority() : 0;
}

}  // namespace

DeviceResult BlockBitmap::update(schema::UsbDevice* device)
{
    judgeBlocks(priorityOf(device));
    return DeviceResult::success();
}

void BlockBitmap::updateTLC(schema::UsbDevice* device)
{
    judgeTlcBlocks(priorityOf(device));
}

// Judges blocks [firstBlock, firstBlock + blocks) on the first sectorsJudged
// sectors of each.
void BlockBitmap::judge(int firstBlock, int blocks, int64_t sectorsJudged)
{
    const unsigned char* sectors = m_sectorBitmap->getBitmap();
    for (int block = firstBlock; block < firstBlock + blocks; ++block) {
        // Each bad block is counted once here, because both callers clear the bitmap and the count
        // first.
        if (BitRange::anySet(sectors, m_geometry.firstSectorOfBlock(block), sectorsJudged)) {
            BitRange::set(getBitmap(), block);
            ++m_badBlockCount;
        }
    }
}

void BlockBitmap::judgeBlocks(int priority)
{
    setAsGood();
    m_badBlockCount = 0;
    const int sectorsPerPage = m_geometry.sectorsPerPage;
    // Priority 3 judges only the first page of each block, and any other priority the whole block:
    // with 4 sectors per page and 64 pages, that is 4 sectors against 256.
    judge(0, m_totalBlocks, priority == 3 ? sectorsPerPage : m_geometry.sectorsPerBlock());
}

// Every chip holds R real blocks of P' real pages; the blocks past R only
// exist in the rounded geometry and are marked without counting as bad.
void BlockBitmap::judgeTlcBlocks(int priority)
{
    setAsGood();
    m_badBlockCount = 0;
    const int sectorsPerPage = m_geometry.sectorsPerPage;
    const int blocksPerChip = m_geometry.blocksPerChip;
    const int realBlocks = m_geometry.realBlocksPerChip;
    // Here the full judgement covers only the real pages, so sectors past P' in a block never make
    // it bad.
    const int64_t judged = priority == 3 ? sectorsPerPage : int64_t(m_geometry.realPagesPerBlock) * sectorsPerPage;
    for (int chip = 0; chip < m_geometry.chips; ++chip) {
        judge(chip * blocksPerChip, realBlocks, judged);
        // Blocks R to K-1 of each chip are set without raising the count: with K 1024 and R 1000,
        // 24 blocks are set per chip.
        BitRange::fill(getBitmap(), int64_t(chip) * blocksPerChip + realBlocks, blocksPerChip - realBlocks, true);
    }
}

void BlockBitmap::setAsBad(int block)
{
    // Blocks out of range are logged and ignored, while an in-range block that is already bad is
    // counted again.
    if (block < 0 || block >= m_totalBlocks) {
        CPLOG(3, "BlockBitmap: block %d is outside the flash", block);
        return;
    }
    BitRange::set(getBitmap(), block);
    ++m_badBlockCount;
}

bool BlockBitmap::isBad(int block) const
{
    // There is no range check here, so block must lie within the bitmap's length times 8.
    return BitRange::test(getBitmap(), block);
}

std::optional<int> BlockBitmap::findFirstFreeBlock() const
{
    // Returns the lowest good block, or nullopt when every block is marked.
    for (int block = 0; block < m_totalBlocks; ++block) {
        if (!isBad(block)) {
            return block;
        }
    }
    return std::nullopt;
}

Sptr<schema::BaseAddress> BlockBitmap::addressOf(int block, int sectorInBlock) const
{
    const int sectorsPerPage = m_geometry.sectorsPerPage;
    // With a device, the address is block, page and sector in page; without one, it is a flat
    // sector number. Example: block 3, sector 10, with 4 sectors per page and 256 per block, gives
    // page 2 sector 2, or sector 778.
    if (getDevice() != nullptr) {
        return Sptr<schema::BaseAddress>(
            new schema::BaseAddress(getDevice(), block, sectorInBlock / sectorsPerPage, sectorInBlock % sectorsPerPage));
    }
    return Sptr<schema::BaseAddress>(
        new schema::BaseAddress(m_diskInfo, static_cast<int>(m_geometry.firstSectorOfBlock(block) + sectorInBlock)));
}

// The block bitmap's own place: the first good sector of the block, which is
// then taken in both bitmaps.
Sptr<schema::BaseAddress> BlockBitmap::allocateAddresses(int block)
{
    const unsigned char* sectors = m_sectorBitmap->getBitmap();
    const int64_t first = m_geometry.firstSectorOfBlock(block);
    // The first sector left clear in the sector bitmap is taken, and the block is then marked in
    // both bitmaps; a block with no clear sector returns null and changes nothing.
    for (int sector = 0; sector < m_geometry.sectorsPerBlock(); ++sector) {
        if (!BitRange::test(sectors, first + sector)) {
            Sptr<schema::BaseAddress> address = addressOf(block, sector);
            setAsBad(block);
            setAddress(address);
            m_sectorBitmap->setAsBad(block);
            return address;
        }
    }
    return {};
}

Sptr<schema::BaseAddress> BlockBitmap::allocateBlockAddresses(int n)
{
    CPLOG(7, "allocate  BlockAddresses number %d:", n);
    // Block 0's address serves as the holder, and each taken block is added to it as data; after
    // every addition, its count is compared with n.
    Sptr<schema::BaseAddress> result = addressOf(0, 0);
    int goodSeen = 0;
    for (int block = 0; block < m_totalBlocks; ++block) {
        // Thanks to short-circuiting, goodSeen only counts good blocks, so the first 11 good
        // blocks are skipped; with blocks 0 and 2 bad, the first block taken is 13.
        if (isBad(block) || goodSeen++ < kReservedGoodBlocks) {
            continue;
        }
        setAsBad(block);
        m_sectorBitmap->setAsBad(block);
        CPLOG(7, "allocate  BlockAddresses nBlockNo %d:", block);
        result->addData(addressOf(block, 0));
        if (result->getCount() >= n) {
            return result;
        }
    }
    // Blocks already taken before the blocks ran out stay marked in both bitmaps, even though null
    // is returned.
    CPLOG(4, "Address allocated failed : %d contunous blocks are needed", n);
    return {};
}

void BlockBitmap::fillSet(const Sptr<BlockSet>& set, int blocks, int pagesPerBlock, const char* lineFormat)
{
    for (int block = 0; block < blocks; ++block) {
        if (!isBad(block)) {
            CPLOG(8, lineFormat, block);
            // Each good block is appended at the set's current end, in block order.
            set->addBlock(set->getBlocksCount(), block);
        }
    }
    set->setPagesCountEveryBlock(pagesPerBlock);
    set->setSectorCount(m_geometry.sectorsPerPage);
    set->setStartSector(0);
}

void BlockBitmap::addIntoBlockSet(const Sptr<BlockSet>& set)
{
    fillSet(set, m_totalBlocks, m_geometry.usablePages(), "add block NO = %d");
}

DeviceResult BlockBitmap::addIntoBlockSetInSinglePlaneMode(const Sptr<BlockSet>& set, int planesPerChip, int groups)
{
    TESSOR_HAND_ON(replaceBy(planesPerChip, groups, false));
    // The set is emptied by removing its first block until none remain, before the expanded blocks
    // are added.
    while (set->getBlocksCount() > 0) {
        set->removeBlock(*set->getBlockNo(0));
    }
    // Single-plane mode uses the rounded pages per block even on TLC, unlike addIntoBlockSet,
    // which uses the usable ones.
    fillSet(set, m_totalBlocks, m_geometry.pagesPerBlock, "load %d Block");
    return DeviceResult::success();
}

DeviceResult BlockBitmap::addIntoBlockSetInMultiPlaneMode(const Sptr<BlockSet>& set, int planesPerChip, int groups)
{
    TESSOR_HAND_ON(replaceBy(planesPerChip, groups, true));
    const int planes = planesPerChip * groups;
    // For example, 1024 blocks with 2 planes in 4 groups give 128 multi-plane blocks, each holding
    // 8 times the usable pages.
    fillSet(set, m_totalBlocks / planes, m_geometry.usablePages() * planes, "load %d Block");
    return DeviceResult::success();
}

DeviceResult BlockBitmap::setToMultiPlane(schema::UsbDevice* device)
{
    Sptr<schema::PlaneInfo> plane = device->getCurrentPlaneInfo();
    TESSOR_ASSERT(plane);
    // The group count is the number of chips times the interleaves per chip.
    return replaceBy(plane->getPlanePerChip(), plane->getChipCounts() * plane->getInterleavePerChip(), true);
}

// The bitmap becomes its folded (multi-plane) or expanded (single-plane) form.
DeviceResult BlockBitmap::replaceBy(int planesPerChip, int groups, bool fold)
{
    // The new form is built in a separate zeroed buffer of the same size and swapped in only on
    // success, so a failed conversion leaves the bitmap unchanged.
    std::vector<char> converted(m_buffer.size(), 0);
    auto* out = reinterpret_cast<unsigned char*>(converted.data());
    TESSOR_HAND_ON(fold ? singlePlane2MultiPlane(planesPerChip, groups, out)
                        : MultiPlane2singlePlane(planesPerChip, groups, out));
    m_buffer.swap(converted);
    return DeviceResult::success();
}

// Multi-plane block j is bad when a block of its a planes is bad in any group.
DeviceResult BlockBitmap::singlePlane2MultiPlane(int planesPerChip, int groups, unsigned char* out) const
{
    TESSOR_HAND_ON(m_geometry.foldsInto(planesPerChip, groups, getName()));
    const int groupBlocks = m_totalBlocks / groups;
    const int multiBlocks = groupBlocks / planesPerChip;
    // Every bit is set first, and then only the first multiBlocks are cleared, so the unused tail
    // of the folded bitmap reads as bad.
    BitRange::fill(out, 0, int64_t(m_length) * 8, true);
    BitRange::fill(out, 0, multiBlocks, false);
    for (int j = 0; j < multiBlocks; ++j) {
        bool bad = false;
        for (int k = 0; k < groups && !bad; ++k) {
            // Group k starts at block k * groupBlocks, and multi-plane block j covers a
            // consecutive blocks from j * a in each group; with a 2 and groupBlocks 256, j 3
            // checks blocks 6 to 7, 262 to 263, and so on.
            bad = BitRange::anySet(getBitmap(), int64_t(k) * groupBlocks + int64_t(j) * planesPerChip, planesPerChip);
        }
        if (bad) {
            BitRange::set(out, j);
        }
    }
    CPLOG(7, "totalPlanes = %d,planeCount = %d,interleaveCount=%d,pagePerBlk=%d,secPerPage=%d,totalBlks=%d",
        planesPerChip * groups, planesPerChip, groups, m_geometry.pagesPerBlock, m_geometry.sectorsPerPage,
        m_totalBlocks);
    return DeviceResult::success();
}

// Every single-plane block of a bad multi-plane block is bad, in every group.
DeviceResult BlockBitmap::MultiPlane2singlePlane(int planesPerChip, int groups, unsigned char* out) const
{
    TESSOR_HAND_ON(m_geometry.foldsInto(planesPerChip, groups, getName()));
    const int groupBlocks = m_totalBlocks / groups;
    const int multiBlocks = groupBlocks / planesPerChip;
    std::memset(out, 0, static_cast<size_t>(m_length));
    for (int k = 0; k < groups; ++k) {
        for (int u = 0; u < multiBlocks; ++u) {
            // isBad still reads the folded form in m_buffer, because replaceBy swaps the buffers
            // only after this returns.
            if (isBad(u)) {
                BitRange::fill(out, int64_t(k) * groupBlocks + int64_t(u) * planesPerChip, planesPerChip, true);
            }
        }
    }
    return DeviceResult::success();
}

namespace {

constexpr uint32_t kBlockBitmapMagic = 0x6AA66AA6;
constexpr int kSectorHeaderBytes = 16;

void putLittleEndian(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

}  // namespace

bool BlockBitmap::isOwnSector(const unsigned char* sector)
{
    // A sector counts as this bitmap's own only when both of its first two little-endian words
    // hold the magic.
    return fieldAt<Le32>(sector) == kBlockBitmapMagic && fieldAt<Le32>(sector + 4) == kBlockBitmapMagic;
}

// One sector next to the sector-bitmap image: two magics, the image header's
// sector number, 0, then as many bitmap bytes as fit.
DeviceResult BlockBitmap::writeFlash(schema::UsbDevice* device)
{
    Sptr<schema::BaseAddress> own = getAddress();
    TESSOR_ASSERT(own);
    Sptr<schema::BaseAddress> image = m_sectorBitmap->getAddress();
    TESSOR_ASSERT(image);
    Sptr<schema::BaseAddress> header = image->getData(0);
    TESSOR_ASSERT(header);
    std::vector<unsigned char> sector(SECTOR_BYTES, 0xFF);
    putLittleEndian(sector.data(), kBlockBitmapMagic);
    putLittleEndian(sector.data() + 4, kBlockBitmapMagic);
    // Bytes 8 to 11 hold the physical address of the first entry of the sector-bitmap image.
    putLittleEndian(sector.data() + 8, static_cast<uint32_t>(header->getPhyAddress()));
    putLittleEndian(sector.data() + 12, 0);
    // Only SECTOR_BYTES minus 16 bytes fit, so a longer bitmap is cut, and any unused bytes stay
    // 0xFF.
    const int stored = std::min(m_length, SECTOR_BYTES - kSectorHeaderBytes);
    std::memcpy(sector.data() + kSectorHeaderBytes, getBitmap(), static_cast<size_t>(stored));
    if (device->writeFlashSectors(own, 1, sector.data()) != 0) {
        // The text is the system's own, though it names the wrong data.
        CPLOG(3, "Download external code to Flash failed on device %s on phyical address : %d", device->getName(),
            own->getSectorNo());
        return device->failed(DeviceCode::BITMAP_SAVE_FAILED, "writing the block bitmap");
    }
    // A failed file write is only logged, and success is still returned because the flash write
    // already went through.
    if (!write()) {
        CPLOG(4, "BlockBitmap : %s write to file failed", getFileName().c_str());
    }
    return DeviceResult::success();
}

}  // namespace Tessor::usb
