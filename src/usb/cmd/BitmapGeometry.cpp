/*
 * Fills the bitmap geometry from a device and checks whether the bitmaps can describe it. ofDevice
 * copies the chip, block, page and sector counts from the disk info, and also the real block and
 * page counts when the flash part is TLC. unsupportedReason then checks those counts against the
 * bitmap image's limits. foldsInto checks whether the blocks split evenly into planes and groups,
 * and fails with TOO_MANY_BAD_BLOCKS when they do not.
 */
#include "usb/cmd/BitmapGeometry.h"

#include "core/Sector.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::usb {

BitmapGeometry BitmapGeometry::ofDevice(schema::UsbDevice* device)
{
    BitmapGeometry geometry;
    Sptr<schema::DiskInfo> disk = device->getDiskInfo();
    // Without disk info every count stays 0, which unsupportedReason then reports as an empty
    // geometry.
    if (disk) {
        geometry.chips = disk->getChipsPerDisk();
        geometry.blocksPerChip = disk->getBlocksPerChip();
        geometry.pagesPerBlock = disk->getPagesPerBlock();
        geometry.sectorsPerPage = disk->getSectorsPerPage();
    }
    Sptr<FlashInfo> flash = device->getFlashInfo();
    // Only a TLC value of exactly 1 counts; otherwise tlc stays false and the real counts stay 0.
    if (flash && flash->getChipInfo()->TLC == 1) {
        geometry.tlc = true;
        geometry.realBlocksPerChip = flash->getChipInfo()->RealBlockPerChip;
        geometry.realPagesPerBlock = flash->getChipInfo()->RealPagePerBlock;
    }
    return geometry;
}

Sptr<schema::DiskInfo> BitmapGeometry::toDiskInfo() const
{
    return Sptr<schema::DiskInfo>(new schema::DiskInfo(chips, blocksPerChip, pagesPerBlock, sectorsPerPage));
}

int BitmapGeometry::dataPages() const
{
    if (!tlc) {
        return pagesPerBlock;
    }
    // On TLC, 256 pages per block give 192 data pages, and any other page count gives 94.
    return pagesPerBlock == 256 ? 192 : 94;
}

std::string BitmapGeometry::unsupportedReason() const
{
    if (chips <= 0 || blocksPerChip <= 0 || pagesPerBlock <= 0 || sectorsPerPage <= 0) {
        return "empty geometry";
    }
    // For example, 4 sectors per page passes, 3 fails because 16 % 3 is 1, and 32 fails for being
    // over 16.
    if (sectorsPerPage > 16 || 16 % sectorsPerPage != 0) {
        return "sectors per page not a divisor of 16";
    }
    // The per-block spans are read as 16-bit words.
    if (sectorsPerBlock() % 16 != 0) {
        return "block span not a whole number of 16-bit words";
    }
    // Image limit: 123 L2 sectors of 128 bitmap sectors of 4096 sectors each.
    if (totalSectors() > int64_t(123) * 128 * SECTOR_BYTES * 8) {
        return "more sectors than the bitmap image can hold";
    }
    // The real counts must be positive and no larger than the rounded ones, because judgeTlcBlocks
    // marks blocks R to K-1 of each chip as filler.
    if (tlc && (realBlocksPerChip <= 0 || realBlocksPerChip > blocksPerChip || realPagesPerBlock <= 0 ||
                   realPagesPerBlock > pagesPerBlock)) {
        return "real TLC counts outside the rounded geometry";
    }
    return {};
}

schema::DeviceResult BitmapGeometry::foldsInto(int planesPerChip, int groups, const std::string& who) const
{
    // For example, 1024 blocks in 2 planes and 4 groups pass because 1024 % 8 is 0; a zero plane
    // or group count fails here instead of dividing by zero.
    if (planesPerChip > 0 && groups > 0 && totalBlocks() % (planesPerChip * groups) == 0) {
        return schema::DeviceResult::success();
    }
    CPLOG(3, "%s: %d blocks cannot be seen as %d planes in %d groups", who.c_str(), totalBlocks(), planesPerChip,
        groups);
    return schema::DeviceResult::failure(schema::DeviceCode::TOO_MANY_BAD_BLOCKS,
                                         "the " + std::to_string(totalBlocks()) + " blocks cannot be seen as " +
                                             std::to_string(planesPerChip) + " planes in " + std::to_string(groups) +
                                             " groups");
}

}  // namespace Tessor::usb
