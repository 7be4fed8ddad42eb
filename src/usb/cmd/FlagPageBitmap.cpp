/*
 * Builds the flag-table sector and moves it to and from flash. update walks the page bitmap's
 * allocated page addresses, turns each into a device-wide block number and passes the list to
 * rebuild. rebuild copies in the image from imageOf only when it fits. writeFlash programs the
 * buffer at the table's own address, and validateFlash reads it back and compares the whole
 * sector, so both need getAddress() set first.
 */
#include "usb/cmd/FlagPageBitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/cmd/SectorBitmap.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

FlagPageBitmap::FlagPageBitmap(Sptr<PageBitmap> pageBitmap)
    : BaseCmdData(pageBitmap ? pageBitmap->getDevice() : nullptr, "FlagPageBitmap"), m_pageBitmap(pageBitmap)
{
    init();
}

FlagPageBitmap::FlagPageBitmap(schema::UsbDevice* device, const void* raw)
    : BaseCmdData(device, "FlagPageBitmap(r)"), m_pageBitmap(device->getPageBitmap())
{
    init();
    if (raw == nullptr) {
        CPLOG(4, "raw data for %s is NULL", getName());
        return;
    }
    // Exactly SECTOR_BYTES are copied over the buffer after init, so raw must hold a full sector.
    std::memcpy(m_buffer.data(), raw, SECTOR_BYTES);
}

int FlagPageBitmap::myInit()
{
    CPLOG(7, "%s init", getName());
    m_length = SECTOR_BYTES;
    // Outside the factory function the size check is skipped; the length is one sector either way.
    if (schema::UsbConfiguration::instance()->getCurrentFunction() != schema::FUNCTION_FACTORY) {
        return 0;
    }
    TESSOR_ASSERT(m_pageBitmap);
    const int blocks = m_pageBitmap->getLengthOfBlock();
    const int length = m_pageBitmap->getPageBitmapLengthOfBlock() * blocks;
    // A bitmap shorter than a sector is only logged; the assert below stops only a longer one.
    if (length != SECTOR_BYTES) {
        CPLOG(4, "Page Bitmap of %d block have length of %d bytes which is not same as one sector", blocks, length);
    }
    // The block sets refuse blocks of more pages than a set groups, and a
    // page bitmap of more blocks than one sector describes, before a flag
    // table is made for them.
    TESSOR_ASSERT(length <= SECTOR_BYTES);
    return 0;
}

DeviceResult FlagPageBitmap::update(schema::UsbDevice* /*device*/)
{
    Sptr<schema::BaseAddress> pages = m_pageBitmap ? m_pageBitmap->getAddress() : Sptr<schema::BaseAddress>();
    if (!pages) {
        CPLOG(4, "Address(Block) have not allocated for Page Bitmap, so no data can be obtained for Flag table");
        return DeviceResult::failure(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED,
                                     "no pages are allocated for the page bitmap the flag table lists");
    }
    const int blocksPerChip = m_pageBitmap->getGeometry().blocksPerChip;
    std::vector<int> blocks;
    Sptr<schema::BaseData> child;
    // Children are walked from a null start. With 1024 blocks per chip, chip 1, block 3 gives
    // block 1027. Pages in one block repeat its number, and imageOf folds the repeats when they
    // are adjacent.
    while ((child = pages->getNextData(child))) {
        Sptr<schema::BaseAddress> page = child;
        TESSOR_ASSERT(page);
        blocks.push_back(page->getChipNo() * blocksPerChip + page->getBlockNo());
    }
    return rebuild(blocks);
}

DeviceResult FlagPageBitmap::rebuild(const std::vector<int>& storedBlocks)
{
    const std::optional<std::vector<unsigned char>> image = imageOf(*m_pageBitmap, storedBlocks);
    // On failure the buffer keeps what it held.
    if (!image) {
        CPLOG(3, "Address(Block) have so  much address can be obtained for Flag table");
        return DeviceResult::failure(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED,
                                     "the page bitmap's blocks do not fit the flag table's sector");
    }
    std::memcpy(m_buffer.data(), image->data(), SECTOR_BYTES);
    return DeviceResult::success();
}

std::optional<std::vector<unsigned char>> FlagPageBitmap::imageOf(const PageBitmap& bitmap,
                                                                  const std::vector<int>& storedBlocks)
{
    const int64_t blockBytes = bitmap.getPageBitmapLengthOfBlock();
    std::vector<unsigned char> image(SECTOR_BYTES, 0);
    size_t position = 0;
    int lastBlock = -1;
    for (const int block : storedBlocks) {
        // Only a repeat of the block just seen is skipped; a block that returns after another gets
        // a second slot.
        if (block == lastBlock) {
            continue;
        }
        // Checked before copying, so a block that would cross the sector's end fails the whole
        // image instead of being cut short.
        if (position + size_t(blockBytes) > image.size()) {
            return std::nullopt;
        }
        // One bit per page, so with 256 pages per block, block 10's bits start at byte 320.
        const int64_t from = int64_t(block) * bitmap.getGeometry().pagesPerBlock / 8;
        // held is cut to what the bitmap still has. With a 330-byte bitmap and 32-byte blocks,
        // block 10 copies 10 bytes and leaves 22 zero. Past the end it copies none, yet its slot
        // is still used, so later blocks keep their place.
        if (const int64_t held = std::clamp<int64_t>(bitmap.getLength() - from, 0, blockBytes); held > 0) {
            const unsigned char* bits = bitmap.getPageBitmapOfBlock(block);
            std::copy(bits, bits + held, image.begin() + std::ptrdiff_t(position));
        }
        position += size_t(blockBytes);
        lastBlock = block;
    }
    return image;
}

DeviceResult FlagPageBitmap::writeFlash(schema::UsbDevice* device)
{
    Sptr<schema::BaseAddress> own = getAddress();
    if (!own) {
        CPLOG(3, "Address is not allocated for Flag Bitmap, so write to flash failed");
        return DeviceResult::failure(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "no page is allocated for the flag table");
    }
    CPLOG(5, "Flag Table write flash at %s", own->logData());
    // Any nonzero status from the one-sector write counts as failure, and the buffer is dumped to
    // the log.
    if (device->writeFlashSectors(own, 1, getBitmap()) != 0) {
        CPLOG(3, "Write Flag Bitmap on %d of device %s failed", own->getBlockNo(), device->getName());
        schema::SystemInfo::debugBuffer(getBitmap(), m_length, "Dump Flag-Table");
        return device->failed(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "programming the flag table");
    }
    return DeviceResult::success();
}

DeviceResult FlagPageBitmap::validateFlash(schema::UsbDevice* device)
{
    Sptr<schema::BaseAddress> own = getAddress();
    if (!own) {
        CPLOG(3, "Address is not allocated for Flag Bitmap, so validate flag table failed");
        return DeviceResult::failure(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "no page is allocated for the flag table");
    }
    const unsigned char* read = device->readFlashSectors(own, 1);
    if (read == nullptr) {
        CPLOG(3, "Read out Flag-Table failed");
        return device->failed(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "reading the flag table back");
    }
    // The whole sector is compared, so the zeros after the blocks' bits must read back as well.
    if (std::memcmp(read, getBitmap(), SECTOR_BYTES) != 0) {
        CPLOG(3, "Flag Table on %s differs from the flash", own->logData());
        schema::SystemInfo::debugBuffer(read, SECTOR_BYTES, "Read out Flag-Table");
        return DeviceResult::failure(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "the flag table read back differs from it");
    }
    CPLOG(5, "Flag Table validate OK!");
    return DeviceResult::success();
}

}  // namespace Tessor::usb
