/*
 * Keeps programmed pages across an erase of their blocks. read must come before the erase: it
 * collects each page of the run that lies in an erased block, is not among the rewritten pages and
 * holds programmed data. It stores each page's span from its first to its last programmed sector
 * in m_pages, and it empties m_pages first. After the rewrite, writeBack programs each stored span
 * at its recorded sector, and validate reads each one back and compares it byte for byte.
 */
#include "usb/task/lFormat/KeptSystemPages.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>

#include "core/Sector.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/ErasedSector.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::schema {

namespace {

using PageKey = std::tuple<int, int, int>;

// The sector number is left out, so two addresses on the same page with different sectors give one
// key.
PageKey keyOf(const BaseAddress& a) { return {a.getChipNo(), a.getBlockNo(), a.getPageNo()}; }

// Pages past the real ones of a triple-level-cell block do not exist.
int existingPages(UsbDevice* device, int pagesPerBlock)
{
    Sptr<usb::FlashInfo> flash = device->getFlashInfo();
    const usb::_FLASH_CHIP_INFO* chip = flash ? flash->getChipInfo() : nullptr;
    // The page count is trimmed only when the chip info reports a triple-level-cell chip with a
    // positive real count: with 384 pages per block and RealPagePerBlock 256, the result is 256.
    if (chip != nullptr && chip->TLC != 0 && chip->RealPagePerBlock > 0) {
        return std::min(pagesPerBlock, chip->RealPagePerBlock);
    }
    return pagesPerBlock;
}

}  // namespace

DeviceResult KeptSystemPages::read(UsbDevice* device, const std::vector<Address>& run,
                                   const std::vector<Address>& erased, const std::vector<Address>& rewritten)
{
    // A second read does not keep the pages of an earlier one.
    m_pages.clear();
    device->noteFailure({});
    Sptr<DiskInfo> disk = device->getDiskInfo();
    // With no disk info or no pages per block, nothing is kept, so writeBack and validate then do
    // nothing.
    if (!disk || disk->getPagesPerBlock() <= 0) {
        return DeviceResult::success();
    }
    const int spp = disk->getSectorsPerPage();
    const int real = existingPages(device, disk->getPagesPerBlock());
    // Blocks are keyed by chip and block only, so any page of an erased block matches.
    std::set<std::pair<int, int>> erasedBlocks;
    for (const Address& block : erased) {
        erasedBlocks.insert({block->getChipNo(), block->getBlockNo()});
    }
    std::set<PageKey> written;
    for (const Address& page : rewritten) {
        // Null entries of rewritten are skipped; entries of run and erased are used without a
        // check.
        if (page) {
            written.insert(keyOf(*page));
        }
    }
    for (const Address& page : run) {
        // The insert into written does two jobs: it finds the rewritten pages, and it drops a run
        // page already kept, because a second insert of the same key returns false.
        if (page->getPageNo() >= real || erasedBlocks.count({page->getChipNo(), page->getBlockNo()}) == 0 ||
            !written.insert(keyOf(*page)).second) {
            continue;
        }
        // The run's address is copied so that setting the sector below leaves the caller's address
        // unchanged.
        const Address at(new BaseAddress(*page));
        at->setSectorNo(0);  // the page whole, whichever sectors the run's objects use
        const unsigned char* data = device->readFlashSectors(at, spp);
        if (data == nullptr) {
            CPLOG(3, "System page %s of device %s cannot be read before its block is erased", at->logData(),
                  device->getName());
            // One unreadable page fails the whole read; pages read before it stay in m_pages.
            return device->failed(DeviceCode::ACCESS_FAILED, "reading the system-area pages kept across the erase");
        }
        int first = 0;
        // Leading erased sectors are skipped; if every sector is erased, the page holds nothing to
        // keep.
        while (first < spp && usb::isErasedSector(data + first * SECTOR_BYTES)) {
            ++first;
        }
        if (first == spp) {
            continue;
        }
        int last = spp - 1;
        // This loop needs no lower bound: sector first is programmed, so it stops there at the
        // latest.
        while (usb::isErasedSector(data + last * SECTOR_BYTES)) {
            --last;
        }
        Page kept;
        // With 8 sectors per page, where sector 0 and sectors 6 and 7 are erased, first is 1 and
        // last is 5, giving 5 sectors kept from sector 1.
        kept.sectors = last - first + 1;
        kept.bytes.assign(data + first * SECTOR_BYTES, data + (last + 1) * SECTOR_BYTES);
        at->setSectorNo(first);
        kept.at = at;
        m_pages.push_back(std::move(kept));
    }
    CPLOG(7, "%d system pages of device %s are kept through the erase", count(), device->getName());
    return DeviceResult::success();
}

DeviceResult KeptSystemPages::writeBack(UsbDevice* device) const
{
    device->noteFailure({});
    for (const Page& page : m_pages) {
        // A nonzero return is a refusal; it stops the loop, and the pages written before it stay
        // programmed.
        if (device->writeFlashSectors(page.at, page.sectors, page.bytes.data()) != 0) {
            CPLOG(3, "System page %s of device %s cannot be written back", page.at->logData(), device->getName());
            return device->failed(DeviceCode::DPF_CODE_WRITE_FAILED,
                                  "writing back the system-area pages kept across the erase");
        }
    }
    return DeviceResult::success();
}

DeviceResult KeptSystemPages::validate(UsbDevice* device) const
{
    device->noteFailure({});
    for (const Page& page : m_pages) {
        const unsigned char* read = device->readFlashSectors(page.at, page.sectors);
        // The compare covers bytes.size(), which is sectors times SECTOR_BYTES, the same span that
        // was read.
        if (read == nullptr || std::memcmp(read, page.bytes.data(), page.bytes.size()) != 0) {
            CPLOG(3, "System page %s of device %s does not read back as it was kept", page.at->logData(),
                  device->getName());
            return device->failed(DeviceCode::DPF_CODE_WRITE_FAILED,
                                  "the system-area pages kept did not read back as written");
        }
    }
    return DeviceResult::success();
}

}  // namespace Tessor::schema
