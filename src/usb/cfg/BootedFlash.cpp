/*
 * Reads system-area sectors through a per-page cache that every copy of a BootedFlash shares
 * through m_pages. Each page is also mapped to the raw address the booted firmware expects. read
 * looks up the asked sectors, fetches one stretch from the first missing sector to the last
 * missing one, stores it sector by sector, and builds the answer from the cache. Reads that do not
 * fit in one page skip the cache entirely. readAsAsked maps the page through rawOf and retries a
 * failed device read once, unless the device is gone.
 */
#include "usb/cfg/BootedFlash.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "core/Sector.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"

namespace Tessor::usb {

using schema::BaseAddress;

BootedFlash::BootedFlash(schema::UsbDevice* device, const FlashCtrl& flash, const CodeCtrl& code,
                         Sptr<schema::DiskInfo> geometry, bool downloaded)
    : m_device(device),
      m_flash(flash),
      m_grouped(!downloaded && groupsRawAddresses(flash, code)),
      m_geometry(geometry),
      m_pages(new std::map<int64_t, Page>())
{
}

bool BootedFlash::groupsRawAddresses(const FlashCtrl& flash, const CodeCtrl& code)
{
    // Needs bit 0 of blockModeFlags and more than one unit. Each Max field is one less than its
    // count here: MaxPlanes 1 with the other two at 0 gives 2 units, so addresses are grouped.
    return (code.blockModeFlags & 1) != 0 &&
           (flash.MaxPlanes + 1) * (flash.MaxInterleaves + 1) * (flash.MaxChips + 1) > 1;
}

Sptr<BaseAddress> BootedFlash::rawOf(const Sptr<BaseAddress>& page) const
{
    if (!m_grouped) {
        return page;
    }
    // A multi-plane block's pages go round its planes.
    const int planes = m_flash.MaxPlanes + 1;
    // With 2 units and 4 sectors a page, chip 0 block 7 page 5 sector 0 becomes block 7/2*2 = 6,
    // page 10, sector 4, since odd block 7 is the second plane.
    const int units = planes * (m_flash.MaxInterleaves + 1) * (m_flash.MaxChips + 1);
    const int block = page->getBlockNo() + page->getChipNo() * m_geometry->getBlocksPerChip();
    const bool oddPlane = m_flash.MaxPlanes != 0 && block % 2 == 1;
    Sptr<BaseAddress> raw(new BaseAddress(*page));
    raw->setBlockNo(block / planes * units);
    raw->setPageNo(page->getPageNo() * units);
    raw->setSectorNo(page->getSectorNo() + (oddPlane ? m_geometry->getSectorsPerPage() : 0));
    return raw;
}

std::vector<unsigned char> BootedFlash::read(const Sptr<BaseAddress>& page, int sectors) const
{
    const int spp = m_geometry->getSectorsPerPage();
    const int first = page->getSectorNo();
    // Reads that ask for nothing, start before sector 0, or run past the page's end go straight to
    // the device and are not cached.
    if (sectors <= 0 || first < 0 || first + sectors > spp) {
        return readAsAsked(page, sectors);
    }
    // The cache is keyed by whole-device page; resize keeps sectors already read and adds empty
    // ones.
    Page& known = (*m_pages)[linearOf(*page)];
    known.resize(size_t(spp));
    const auto asked = known.begin() + first;
    // With cached sectors 0 and 3 and all four asked for, missing is sector 1 and last stops
    // before 3, so only sectors 1 and 2 are read.
    const auto missing = std::find_if(asked, asked + sectors, [](const auto& sector) { return sector.empty(); });
    if (missing != asked + sectors) {
        // The stretch from the first sector not read yet to the last.
        const auto last = std::find_if(std::make_reverse_iterator(asked + sectors), std::make_reverse_iterator(missing),
                                       [](const auto& sector) { return sector.empty(); })
                              .base();
        Sptr<BaseAddress> from(new BaseAddress(*page));
        from->setSectorNo(static_cast<int>(missing - known.begin()));
        const std::vector<unsigned char> data = readAsAsked(from, static_cast<int>(last - missing));
        // A failed read leaves the cache untouched, so a later call asks the device again.
        if (data.empty()) {
            return data;
        }
        for (auto sector = missing; sector != last; ++sector) {
            const auto bytes = data.begin() + (sector - missing) * std::ptrdiff_t{SECTOR_BYTES};
            sector->assign(bytes, bytes + SECTOR_BYTES);
        }
    }
    std::vector<unsigned char> out;
    out.reserve(size_t(sectors) * SECTOR_BYTES);
    for (auto sector = asked; sector != asked + sectors; ++sector) {
        out.insert(out.end(), sector->begin(), sector->end());
    }
    return out;
}

std::vector<unsigned char> BootedFlash::readAsAsked(const Sptr<BaseAddress>& page, int sectors) const
{
    const Sptr<BaseAddress> raw = rawOf(page);
    // The device's bytes are copied into the returned vector below, so callers never hold the
    // device's buffer.
    const unsigned char* data = m_device->readFlashSectors(raw, sectors);
    // A read the device fails once (a transfer lost on the bus) is no
    // unreadable page: it is asked once more before the page is judged.
    if (data == nullptr && !m_device->deviceGone()) {
        CPLOG(4, "%s failed the read of %s: it is read once more", m_device->getName(), raw->logData());
        data = m_device->readFlashSectors(raw, sectors);
    }
    return data == nullptr ? std::vector<unsigned char>()
                           : std::vector<unsigned char>(data, data + static_cast<size_t>(sectors) * SECTOR_BYTES);
}

std::vector<unsigned char> BootedFlash::read(int64_t page, int sector, int sectors) const
{
    return read(pageAt(page, sector), sectors);
}

Sptr<BaseAddress> BootedFlash::pageAt(int64_t page, int sector) const
{
    // With 256 pages a block, whole-device page 1029 at sector 2 becomes block 4 page 5 sector 2;
    // the block number stays whole-device.
    const int ppb = m_geometry->getPagesPerBlock();
    return Sptr<BaseAddress>(
        new BaseAddress(m_device, static_cast<int>(page / ppb), static_cast<int>(page % ppb), sector));
}

int64_t BootedFlash::linearOf(const BaseAddress& page) const
{
    // Chip 1 block 3 page 5, with 1024 blocks a chip and 256 pages a block, gives (1024 + 3) * 256
    // + 5 = 262917.
    return (int64_t{page.getChipNo()} * m_geometry->getBlocksPerChip() + page.getBlockNo()) *
               m_geometry->getPagesPerBlock() +
           page.getPageNo();
}

}  // namespace Tessor::usb
