// The sector-bitmap image in the 6706 controller's layout: its parts in the
// reverse order of the usual image, on the good sectors of 16-sector units.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/BitRange.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/cmd/SectorBitmapImage.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

namespace {

// Sectors are chosen and written in units of this many. Bit s of a unit's 16-bit word from the
// bitmap is taken as the bad flag of the unit's sector s.
constexpr int kUnitSectors = 16;

}  // namespace

DeviceResult SectorBitmap::Write6706SectBitmapInfoToFlash(schema::UsbDevice* device, int startBlock)
{
    TESSOR_ASSERT(device != nullptr);
    const BitmapGeometry& g = m_geometry;
    // Sector counts are rounded up: a bitmap one byte past a whole number of sectors takes one
    // more sector, and its tail stays 0xFF in the image below.
    const int bitmapSectors = ceilDivide(m_length, SECTOR_BYTES);
    const int l2Sectors = ceilDivide(bitmapSectors, SectorBitmapImageL2::ENTRIES);
    const size_t total = static_cast<size_t>(bitmapSectors + l2Sectors + 1);
    // The header holds at most L2_ENTRIES L2 addresses, so a bitmap needing more L2 sectors is
    // refused before anything is scanned or written.
    if (startBlock < 0 || l2Sectors > SectorBitmapImageHeader::L2_ENTRIES) {
        return DeviceResult::failure(DeviceCode::TOO_MANY_BAD_BLOCKS,
                                     "the 6706 bitmap image of " + std::to_string(l2Sectors) +
                                         " L2 sectors cannot stand from block " + std::to_string(startBlock));
    }

    // Image sector i (bitmap sectors, L2 sectors, header) goes to place i.
    std::vector<int64_t> places;
    // Only whole units count: a last unit that would run past totalSectors is not used. Places are
    // collected in ascending order, which the grouping of writes below relies on.
    for (int64_t unit = g.firstSectorOfBlock(startBlock); unit + kUnitSectors <= g.totalSectors() && places.size() < total;
         unit += kUnitSectors) {
        const unsigned bad = BitRange::readWord(getBitmap(), unit, kUnitSectors);
        for (int s = 0; s < kUnitSectors && places.size() < total; ++s) {
            if ((bad >> s & 1u) == 0) {
                places.push_back(unit + s);
            }
        }
    }
    // Nothing has been written yet, so this failure leaves the flash as it was.
    if (places.size() < total) {
        CPLOG(3, "No good sector to save sector bit map ");
        return DeviceResult::failure(DeviceCode::TOO_MANY_BAD_BLOCKS,
                                     "only " + std::to_string(places.size()) + " good sectors from block " +
                                         std::to_string(startBlock) + " on, the 6706 bitmap image needs " +
                                         std::to_string(total));
    }

    // Filling with 0xFF leaves the tail of the last bitmap sector and every unused L2 entry at
    // 0xFF.
    std::vector<unsigned char> image(total * SECTOR_BYTES, 0xFF);
    std::memcpy(image.data(), getBitmap(), static_cast<size_t>(m_length));
    // The L2 sectors follow the bitmap sectors in the image, and L2 entry i holds the place of
    // bitmap sector i.
    auto* l2 = reinterpret_cast<SectorBitmapImageL2*>(image.data() + size_t(bitmapSectors) * SECTOR_BYTES);
    for (int i = 0; i < bitmapSectors; ++i) {
        l2[i / SectorBitmapImageL2::ENTRIES].bitmapAddress[i % SectorBitmapImageL2::ENTRIES].set(
            static_cast<uint32_t>(places[size_t(i)]));
    }
    auto* header = reinterpret_cast<SectorBitmapImageHeader*>(image.data() + (total - 1) * SECTOR_BYTES);
    header->magic[0].set(SectorBitmapImageHeader::MAGIC_6706_FIRST);
    header->magic[1].set(SectorBitmapImageHeader::MAGIC_6706_SECOND);
    // The L2 sectors' places follow the bitmap sectors' places, so L2 sector k sits at place
    // bitmapSectors + k.
    for (int k = 0; k < l2Sectors; ++k) {
        header->l2Address[k].set(static_cast<uint32_t>(places[size_t(bitmapSectors + k)]));
    }

    // One write of a unit for every unit that received sectors.
    std::vector<unsigned char> unitData(size_t(kUnitSectors) * SECTOR_BYTES);
    // Consecutive places in the same 16-aligned unit are gathered into one write, and the inner
    // loop advances i. Sectors outside the mask stay 0xFF and are not written.
    for (size_t i = 0; i < total;) {
        const int64_t unit = places[i] - places[i] % kUnitSectors;
        std::fill(unitData.begin(), unitData.end(), 0xFF);
        unsigned long mask = 0;
        for (; i < total && places[i] < unit + kUnitSectors; ++i) {
            const int at = static_cast<int>(places[i] - unit);
            std::memcpy(unitData.data() + size_t(at) * SECTOR_BYTES, image.data() + i * SECTOR_BYTES, SECTOR_BYTES);
            mask |= 1ul << at;
        }
        // A failure returns at once, and units written before it stay on the flash.
        if (DeviceResult written = CmdWrite6706PhysicalSectors(device, static_cast<unsigned long>(unit),
                                                               unitData.data(), kUnitSectors, 0, 0, 0, 0, 0, 0, mask);
            !written.ok()) {
            CPLOG(3, "Download Sector Bitmap to Flash failed on device %s on phyical address : %d", device->getName(),
                  static_cast<int>(unit));
            return written.within("the 6706 bitmap image");
        }
    }
    // Sector 0 through the end of the block holding the last place are marked bad in memory. For
    // example, a last place of 1000 with 256 sectors a block gives lastBlock 3, so sectors 0 to
    // 1023 are set.
    const int64_t lastBlock = places.back() / g.sectorsPerBlock();
    BitRange::fill(getBitmap(), 0, (lastBlock + 1) * g.sectorsPerBlock(), true);
    return DeviceResult::success();
}

// The four unnamed parameters are ignored. Each run of consecutive set bits in mask becomes one
// writeFlashSectors call.
DeviceResult SectorBitmap::CmdWrite6706PhysicalSectors(schema::UsbDevice* device, unsigned long sector, void* data,
                                              unsigned long count, unsigned char, unsigned char, unsigned short, int,
                                              int, int, unsigned long mask)
{
    TESSOR_ASSERT(device != nullptr && data != nullptr);
    // A device-wide sector becomes a chip and an offset in that chip. With 1024 blocks of 256
    // sectors per chip, perChip is 262144, so sector 300000 is chip 1, offset 37856.
    const int64_t perChip = int64_t(m_geometry.blocksPerChip) * m_geometry.sectorsPerBlock();
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (unsigned long s = 0; s < count;) {
        if ((mask >> s & 1ul) == 0) {
            ++s;
            continue;
        }
        unsigned long run = 1;
        // For mask 0b0110, s=1 gives a run of 2, so sectors 1 and 2 go in one call.
        while (s + run < count && (mask >> (s + run) & 1ul) != 0) {
            ++run;
        }
        const int64_t first = int64_t(sector + s);
        if (device->writeFlashSectors(static_cast<int>(first / perChip), static_cast<int>(first % perChip),
                                      static_cast<int>(run), bytes + s * SECTOR_BYTES) != 0) {
            // The message names the unit's first sector, not the first sector of the run that
            // failed.
            return device->failed(DeviceCode::BITMAP_SAVE_FAILED, "writing the unit at sector " + std::to_string(sector));
        }
        s += run;
    }
    return DeviceResult::success();
}

}  // namespace Tessor::usb
