/*
 * Finds the other copies of the system area besides the one the device booted. It reads the booted
 * sector on each step page of flash modes 0 and 2, in rising order. For index-pointer firmware, a
 * step page in block 2 or later is read as an index record, and the page it names is read instead.
 * The table judges each sector, and a page is reported at most once; the booted page is never
 * reported.
 */
#include "usb/task/lFormat/SystemCopies.h"

#include <optional>
#include <set>

#include "core/Sector.h"
#include "schema/base/Log.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/CfgPageSteps.h"
#include "usb/cfg/CfgTableIndex.h"
#include "usb/task/lFormat/SystemAreaPass.h"

namespace Tessor::schema {

namespace {

// Index records are followed only on step pages whose block is this number or higher.
constexpr int kFirstIndexBlock = 2;

// The sector, copied, or empty when it cannot be read.
std::vector<unsigned char> readSector(UsbDevice* device, int64_t page, int ppb, int sector)
{
    // A linear page number is split by pages per block: with 256 pages per block, page 1000
    // becomes 3 and 232.
    Sptr<BaseAddress> at(new BaseAddress(device, static_cast<int>(page / ppb), static_cast<int>(page % ppb), sector));
    const unsigned char* data = device->readFlashSectors(at, 1);
    // An empty result stands for an unreadable sector, and the step that led to it is skipped.
    return data == nullptr ? std::vector<unsigned char>() : std::vector<unsigned char>(data, data + SECTOR_BYTES);
}

}  // namespace

std::vector<usb::CfgTable::Place> SystemCopies::others(UsbDevice* device)
{
    std::vector<usb::CfgTable::Place> copies;
    Sptr<usb::CfgTable> table = device->getCfgTable();
    Sptr<DiskInfo> disk = device->getDiskInfo();
    Sptr<BaseAddress> booted = table ? table->getAddress() : Sptr<BaseAddress>();
    // With no table address, no disk info or no pages per block, no other copy is reported.
    if (!booted || !disk || disk->getPagesPerBlock() <= 0) {
        return copies;
    }
    const int ppb = disk->getPagesPerBlock();
    const int64_t pages = int64_t{disk->getTotalBlocks()} * ppb;
    const int64_t own =
        (int64_t{booted->getChipNo()} * disk->getBlocksPerChip() + booted->getBlockNo()) * ppb + booted->getPageNo();
    std::set<int64_t> steps;
    // The steps of both modes go into one sorted set, which merges duplicates and sets the rising
    // order; steps at or past the total page count are dropped.
    for (const uint8_t mode : {0, 2}) {
        for (const uint32_t step : usb::CfgPageSteps::v31Positions(mode)) {
            if (step < pages) {
                steps.insert(step);
            }
        }
    }
    const bool indexed = SystemAreaPass::isIndexPointerFirmware(device);
    // Seeding found with the booted page keeps it out of the result, and it also stops two steps
    // that lead to one page from reporting it twice.
    std::set<int64_t> found = {own};
    for (const int64_t step : steps) {
        std::vector<unsigned char> sector = readSector(device, step, ppb, booted->getSectorNo());
        int64_t page = step;
        if (!sector.empty() && indexed && step / ppb >= kFirstIndexBlock) {
            // The record lives in sector 0; when the booted sector is 0, the sector already read
            // is reused.
            const std::vector<unsigned char> record =
                booted->getSectorNo() == 0 ? sector : readSector(device, step, ppb, 0);
            const std::optional<int64_t> named =
                record.empty() ? std::nullopt : usb::CfgTableIndex::tablePageOf(record.data());
            // Clearing the sector means that a record naming no page, or a page past the end,
            // drops the step rather than testing the step page itself.
            sector.clear();
            if (named && *named < pages) {
                page = *named;
                sector = readSector(device, page, ppb, booted->getSectorNo());
            }
        }
        if (sector.empty() || found.count(page) != 0) {
            continue;
        }
        // A page is recorded as found only when copyAt accepts its sector, so a rejected page can
        // still be tried through a later step.
        if (const std::optional<usb::CfgTable::Place> place = table->copyAt(sector.data(), page)) {
            found.insert(page);
            copies.push_back(*place);
        }
    }
    CPLOG(7, "Device %s holds %d more copies of its system area", device->getName(), static_cast<int>(copies.size()));
    return copies;
}

}  // namespace Tessor::schema
