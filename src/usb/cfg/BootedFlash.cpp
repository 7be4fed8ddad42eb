#include "usb/cfg/BootedFlash.h"

#include <algorithm>

#include "core/Sector.h"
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
    std::vector<unsigned char> out;
    out.reserve(size_t(std::max(sectors, 0)) * SECTOR_BYTES);
    const int64_t end = linearOf(*page) * spp + page->getSectorNo() + sectors;
    for (int64_t sector = end - sectors; sector < end;) {
        const Page& whole = pageRead(sector / spp);
        const int from = static_cast<int>(sector % spp);
        const int count = static_cast<int>(std::min<int64_t>(spp - from, end - sector));
        if (!whole.read) {
            // A page that does not read whole may still give the sectors asked for.
            return readAsAsked(page, sectors);
        }
        if (whole.erased) {
            out.insert(out.end(), size_t(count) * SECTOR_BYTES, 0xFF);
        } else {
            const auto first = whole.bytes.begin() + std::ptrdiff_t(from) * SECTOR_BYTES;
            out.insert(out.end(), first, first + std::ptrdiff_t(count) * SECTOR_BYTES);
        }
        sector += count;
    }
    return out;
}

const BootedFlash::Page& BootedFlash::pageRead(int64_t page) const
{
    const auto known = m_pages->find(page);
    if (known != m_pages->end()) {
        return known->second;
    }
    Page& read = (*m_pages)[page];
    const int spp = m_geometry->getSectorsPerPage();
    read.bytes = readAsAsked(pageAt(page, 0), spp);
    read.read = !read.bytes.empty();
    read.erased = read.read && std::all_of(read.bytes.begin(), read.bytes.end(), [](unsigned char b) { return b == 0xFF; });
    if (read.erased) {
        read.bytes = {};
    }
    return read;
}

std::vector<unsigned char> BootedFlash::readAsAsked(const Sptr<BaseAddress>& page, int sectors) const
{
    const unsigned char* data = m_device->readFlashSectors(rawOf(page), sectors);
    return data == nullptr ? std::vector<unsigned char>()
                           : std::vector<unsigned char>(data, data + static_cast<size_t>(sectors) * SECTOR_BYTES);
}

std::vector<unsigned char> BootedFlash::read(int64_t page, int sector, int sectors) const
{
    return read(pageAt(page, sector), sectors);
}

Sptr<BaseAddress> BootedFlash::pageAt(int64_t page, int sector) const
{
    const int ppb = m_geometry->getPagesPerBlock();
    return Sptr<BaseAddress>(
        new BaseAddress(m_device, static_cast<int>(page / ppb), static_cast<int>(page % ppb), sector));
}

int64_t BootedFlash::linearOf(const BaseAddress& page) const
{
    return (int64_t{page.getChipNo()} * m_geometry->getBlocksPerChip() + page.getBlockNo()) *
               m_geometry->getPagesPerBlock() +
           page.getPageNo();
}

}  // namespace Tessor::usb
