/*
 * Keeps one bit per flash page, set when the page must not be used, and stores that bitmap in
 * pages of block set 0. myInit sizes it for one plane. It is then either reset from a block set,
 * with every page barred but those of the set's blocks, or opened block by block from a
 * SectorBitmap, where a page is freed only when every sector the set uses in it is good.
 * storeInBlockSet works out how many pages and blocks the stored copy takes. It must succeed
 * before writeFlash or validateFlash, which check that count against the pages listed under
 * m_address and then copy the bitmap into those pages or compare it with them.
 */
#include "usb/cmd/PageBitmap.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/BitRange.h"
#include "usb/cmd/BlockSet.h"
#include "usb/cmd/SectorBitmap.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

PageBitmap::PageBitmap(schema::UsbDevice* device)
    : BaseCmdData(device, "PageBitmap"), m_geometry(BitmapGeometry::ofDevice(device))
{
    init();
}

PageBitmap::PageBitmap(const BitmapGeometry& geometry) : BaseCmdData("PageBitmap"), m_geometry(geometry)
{
    m_diskInfo = geometry.toDiskInfo();
    init();
}

// The geometry gets enough blocks to cover every bit: 100 bytes at 256 pages a block give 800 bits
// and ceil(800 / 256) = 4 blocks.
PageBitmap::PageBitmap(int pagesPerBlock, const std::vector<unsigned char>& bits)
    : PageBitmap(BitmapGeometry{.chips = 1,
                                .blocksPerChip = static_cast<int>(ceilDivide(int64_t(bits.size()) * 8, int64_t{pagesPerBlock})),
                                .pagesPerBlock = pagesPerBlock,
                                .sectorsPerPage = 1})
{
    // Set after init, which took the length of the rounded-up geometry (128 bytes in that
    // example), so the length stays that of the bytes read.
    m_length = static_cast<int>(bits.size());
    // The buffer is a whole number of sectors; bytes past the read bits stay 0xFF, so those pages
    // count as unusable.
    m_buffer.assign(ceilDivide(bits.size(), size_t{SECTOR_BYTES}) * SECTOR_BYTES, static_cast<char>(0xFF));
    std::copy(bits.begin(), bits.end(), getBitmap());
}

int PageBitmap::myInit()
{
    CPLOG(7, "%s init", getName());
    m_length = static_cast<int>(lengthOf(m_geometry, 1));
    CPLOG(7, "Length of Page Bitmap is %d bytes", m_length);
    m_blockSetCount = 0;
    m_blocksNeeded = 0;
    m_pagesNeeded = 0;
    return 0;
}

bool PageBitmap::holdsBlock(int block) const
{
    // The block's last page must fall within m_length bytes: with 256 pages a block and 128 bytes
    // (1024 bits), blocks 0 to 3 fit and block 4, ending at bit 1280, does not. Negative blocks
    // are refused too.
    if (block >= 0 && (int64_t(block) + 1) * m_geometry.pagesPerBlock <= int64_t(m_length) * 8) {
        return true;
    }
    CPLOG(3, "Page Bitmap of %d bytes has no place for block %d", m_length, block);
    return false;
}

void PageBitmap::releaseBlock(int block)
{
    // Pages past usablePages() in the block keep their bits; a block the bitmap does not hold is
    // only logged.
    if (holdsBlock(block)) {
        // TLC blocks have only their real pages.
        BitRange::fill(getBitmap(), int64_t(block) * m_geometry.pagesPerBlock, m_geometry.usablePages(), false);
    }
}

void PageBitmap::updatePageBitmapFromBlockSet(const Sptr<BlockSet>& set, int planes)
{
    // Checked here because lengthOf asserts at least one plane.
    if (planes < 1) {
        CPLOG(3, "Page Bitmap cannot be laid out for %d planes", planes);
        return;
    }
    m_length = static_cast<int>(lengthOf(m_geometry, planes));
    // Every page is barred first, so only the set's blocks end up usable.
    std::memset(getBitmap(), 0xFF, static_cast<size_t>(m_length));
    for (int block : set->getBlocks()) {
        releaseBlock(block);
    }
}

DeviceResult PageBitmap::addBlockSet(const Sptr<BlockSet>& set, const SectorBitmap& sectorBitmap)
{
    // Counted even when the set fails below.
    ++m_blockSetCount;
    const int sectorsPerPage = m_geometry.sectorsPerPage;
    // Bits of the sectors the set uses in each page: a start sector of 2 and a count of 4 give 0xF
    // << 2 = 0x3C. A page is good for the set when none of those sectors is marked bad in the
    // sector bitmap.
    const unsigned mask = ((1u << set->getSectorCount()) - 1u) << set->getStartSector();
    const int wanted = set->getPagesCountEveryBlock();
    for (int block : set->getBlocks()) {
        if (!holdsBlock(block)) {
            return DeviceResult::failure(DeviceCode::TOO_MANY_BAD_BLOCKS,
                                         "block " + std::to_string(block) + " of block set " +
                                             std::to_string(set->getIndex()) + " lies past the page bitmap");
        }
        const int64_t firstSector = m_geometry.firstSectorOfBlock(block);
        int count = 0;
        // Only the first `wanted` good pages of the block are freed; later good pages stay barred.
        for (int page = 0; page < m_geometry.pagesPerBlock && count < wanted; ++page) {
            // Reads the page's sectorsPerPage bits of the sector bitmap, starting at the page's
            // first sector.
            const unsigned sectors = BitRange::readWord(
                sectorBitmap.getBitmap(), firstSector + int64_t(page) * sectorsPerPage, sectorsPerPage);
            if ((sectors & mask) == 0) {
                BitRange::clear(getBitmap(), int64_t(block) * m_geometry.pagesPerBlock + page);
                ++count;
            }
        }
        if (count != wanted) {
            CPLOG(3, "validate pages %d(%d) at BlockNO %d", count, wanted, block);
            return DeviceResult::failure(DeviceCode::TOO_MANY_BAD_BLOCKS,
                                         "block " + std::to_string(block) + " of block set " +
                                             std::to_string(set->getIndex()) + " has " + std::to_string(count) +
                                             " pages with the set's sectors good, the set gives every block " +
                                             std::to_string(wanted));
        }
    }
    return DeviceResult::success();
}

int64_t PageBitmap::lengthOf(const BitmapGeometry& geometry, int planes)
{
    TESSOR_ASSERT(planes >= 1);
    // All pages' bits rounded to bytes, then split across planes rounding up: 1000 blocks of 256
    // pages give 32000 bytes, and 3 planes give ceil(32000 / 3) = 10667.
    return ceilDivide(ceilDivide(int64_t(geometry.totalBlocks()) * geometry.pagesPerBlock, 8), planes);
}

int64_t PageBitmap::usablePages(const std::vector<unsigned char>& bits, int64_t block, int pagesPerBlock)
{
    const int64_t first = block * pagesPerBlock;
    // Pages past the end of `bits` are not counted as set, so they add to the result: with 100
    // bytes (800 bits) and 256 pages a block, block 3 checks only its first 32 pages and block 4
    // checks none, giving 256.
    const int64_t held = std::clamp<int64_t>(int64_t(bits.size()) * 8 - first, 0, pagesPerBlock);
    return pagesPerBlock - BitRange::countSet(bits.data(), first, held);
}

int PageBitmap::blocksToStore(int64_t length, int sectorsPerPage, int pagesPerBlock)
{
    const int64_t blockBytes = int64_t(sectorsPerPage) * SECTOR_BYTES * pagesPerBlock;
    // ceil(length / bytes per block), so a length one byte over one block takes 2 blocks.
    return blockBytes > 0 ? static_cast<int>(ceilDivide(length, blockBytes)) : 0;
}

DeviceResult PageBitmap::storeInBlockSet(const Sptr<BlockSet>& set)
{
    // A stored page holds only the set's sectors, not every sector of a flash page.
    const int64_t pageBytes = int64_t(set->getSectorCount()) * SECTOR_BYTES;
    const int64_t blockBytes = pageBytes * set->getPagesCountEveryBlock();
    if (blockBytes <= 0) {
        CPLOG(3, "Page Bitmap cannot be stored in an empty block set");
        return DeviceResult::failure(DeviceCode::TOO_MANY_BAD_BLOCKS,
                                     "block set " + std::to_string(set->getIndex()) +
                                         " has no pages to store the page bitmap in");
    }
    // Kept even when the limit below fails; write and validate step through the data by this many
    // sectors a page.
    m_sectorsPerStoredPage = set->getSectorCount();
    m_blocksNeeded = blocksToStore(m_length, set->getSectorCount(), set->getPagesCountEveryBlock());
    // This is the count checkReservedPages compares with the pages reserved under m_address.
    m_pagesNeeded = ceilDivide(m_length, pageBytes);
    if (m_blocksNeeded > kPageBitmapMaxBlocks) {
        CPLOG(0, "Page Bitmap is too big, and 16 block in blockset 0 can not store it");
        return DeviceResult::failure(DeviceCode::TOO_MANY_BAD_BLOCKS,
                                     "the page bitmap needs " + std::to_string(m_blocksNeeded) + " blocks of block set " +
                                         std::to_string(set->getIndex()) + ", at most " +
                                         std::to_string(kPageBitmapMaxBlocks));
    }
    CPLOG(7, "Page Bitmap need %d block in the blockset0 to stored", m_blocksNeeded);
    return DeviceResult::success();
}

std::optional<int> PageBitmap::findFreePageInBlock(int block) const
{
    return findFreePage(block, 0);
}

std::optional<int> PageBitmap::findFreePage(int block, int n) const
{
    const int64_t first = int64_t(block) * m_geometry.pagesPerBlock;
    // The bound is the buffer's size in bits, not m_length, so blocks lying in the sector padding
    // after the bitmap's end are searched too.
    if (block < 0 || first + m_geometry.pagesPerBlock > int64_t(m_buffer.size()) * 8) {
        return std::nullopt;
    }
    for (int page = 0; page < m_geometry.pagesPerBlock; ++page) {
        // n is decremented only on usable pages, so it counts them: with usable pages 1, 4 and 6
        // and n = 1, page 1 takes n to 0 and page 4 is returned.
        if (!BitRange::test(getBitmap(), first + page) && n-- == 0) {
            return page;
        }
    }
    return std::nullopt;
}

DeviceResult PageBitmap::checkReservedPages(bool strict) const
{
    Sptr<schema::BaseAddress> own = m_address;
    TESSOR_ASSERT(own);
    const int reserved = own->getCount();
    // A sector count of zero means storeInBlockSet has not succeeded; that fails whether strict or
    // not, while a page-count mismatch alone fails only when strict.
    if (m_pagesNeeded != reserved || m_sectorsPerStoredPage <= 0) {
        CPLOG(3, "%d pages are need for page bitmap, but only %d pages has been allocated", m_pagesNeeded, reserved);
        if (strict || m_sectorsPerStoredPage <= 0) {
            return DeviceResult::failure(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, std::to_string(m_pagesNeeded) +
                                                             " pages are needed for the page bitmap, " +
                                                             std::to_string(reserved) + " are allocated");
        }
    } else {
        CPLOG(7, "%d pages are allocated for page bitmap", reserved);
    }
    return DeviceResult::success();
}

// Each block of the reserved pages is erased once, before its first page;
// a block met again later keeps what was written to it.
DeviceResult PageBitmap::writeFlash(schema::UsbDevice* device)
{
    // Strict, so no write starts on a different number of pages than the bitmap needs.
    TESSOR_HAND_ON(checkReservedPages(true));
    const int perPage = m_sectorsPerStoredPage;
    // Counted in whole sectors: with 4 sectors of bitmap and 3 sectors a stored page, the pages
    // take 3 and then 1.
    int sectorsLeft = ceilDivide(m_length, SECTOR_BYTES);
    std::set<std::pair<int, int>> erased;
    const unsigned char* data = getBitmap();
    Sptr<schema::BaseData> child;
    // Walks the reserved pages in order and stops when the sectors run out or the pages do.
    while (sectorsLeft > 0 && (child = m_address->getNextData(child))) {
        Sptr<schema::BaseAddress> page = child;
        TESSOR_ASSERT(page);
        const int count = std::min(sectorsLeft, perPage);
        // A full page is taken off even when fewer sectors were written, so the count can drop
        // below zero and end the loop.
        sectorsLeft -= perPage;
        // Keyed by chip and block, so the same block number on another chip is erased on its own.
        if (erased.insert({page->getChipNo(), page->getBlockNo()}).second) {
            if (device->eraseOneBlock(page) != 0) {
                CPLOG(3, "Erase Block on %d for Page Bitmap of device %s Failed", page->getBlockNo(),
                    device->getName());
                return device->failed(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "erasing a block of the page bitmap");
            }
        }
        CPLOG(7, "Write Page Bitmap at %s", page->logData());
        if (device->writeFlashSectors(page, static_cast<unsigned char>(count), data) != 0) {
            CPLOG(3, "Write Page Bitmap to Flash failed on device %s on phyical address : %d", device->getName(),
                page->getPhyAddress());
            return device->failed(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "programming the page bitmap");
        }
        data += perPage * SECTOR_BYTES;
    }
    return DeviceResult::success();
}

DeviceResult PageBitmap::validateFlash(schema::UsbDevice* device)
{
    // Not strict: a page-count mismatch is logged and the pages that exist are still compared.
    TESSOR_HAND_ON(checkReservedPages(false));
    const int perPage = m_sectorsPerStoredPage;
    int sectorsLeft = ceilDivide(m_length, SECTOR_BYTES);
    const unsigned char* data = getBitmap();
    Sptr<schema::BaseData> child;
    for (int position = 0; sectorsLeft > 0 && (child = m_address->getNextData(child)); ++position) {
        Sptr<schema::BaseAddress> page = child;
        TESSOR_ASSERT(page);
        const int count = std::min(sectorsLeft, perPage);
        sectorsLeft -= perPage;
        const unsigned char* read = device->readFlashSectors(page, count);
        if (read == nullptr) {
            CPLOG(3, "Read Page Bitmap from Flash failed on device %s on phyical address : %d", device->getName(),
                page->getPhyAddress());
            return device->failed(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "reading the page bitmap back");
        }
        // Only the sectors written to the page are compared, so the unused tail of the last page
        // is ignored.
        if (std::memcmp(read, data, static_cast<size_t>(count) * SECTOR_BYTES) != 0) {
            CPLOG(3, "Page Bitmap on No. %d page validate failed", position);
            // Only the first sector of what was read is dumped.
            schema::SystemInfo::debugBuffer(read, SECTOR_BYTES, "Read out Page-Bitmap");
            return DeviceResult::failure(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "page " + std::to_string(position) +
                                                             " of the page bitmap read back differs from it");
        }
        CPLOG(5, "Page Bitmap on No.%d page validate OK", position);
        data += perPage * SECTOR_BYTES;
    }
    return DeviceResult::success();
}

}  // namespace Tessor::usb
