/*
 * Recovers a sector bitmap saved on the flash instead of scanning. scan runs findHeader, which
 * searches the blocks from the last down for a header sector, and then checks the header's counts.
 * readAddresses gathers the bitmap's sector addresses from the address-table (L2) sectors the
 * header lists, and readImage copies those sectors into m_image. keepImage finally loads m_image
 * into a new SectorBitmap. m_header, filled by takeHeader, is the state every later step reads;
 * when the header is of the other, chip-local format, deviceWide maps its addresses.
 */
#include "usb/scan/ScanObjectFromFlash.h"

#include <algorithm>
#include <cstring>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/cmd/SectorBitmapImage.h"
#include "usb/profile/FlashInfo.h"
#include "usb/scan/ScanStop.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

namespace {

// The magic pair of the other header format, whose addresses are local to one chip.
constexpr uint32_t kOtherMagic1 = 0xA88AA88A;
constexpr uint32_t kOtherMagic2 = 0x8A8A8A8A;
// The most sectors one search read asks for; kShortTlcRead replaces it for TLC blocks of 94 pages.
constexpr int kMaxRead = 128;
constexpr int kShortTlcRead = 32;
constexpr const char* kSearch = "looking for the saved bitmap";

}  // namespace

ScanObjectFromFlash::ScanObjectFromFlash(schema::UsbDevice* device, const std::string& name)
    : ScanObject(device, name)
{
    ScanObjectFromFlash::init();
}

int ScanObjectFromFlash::init()
{
    // One bit per sector, zeroed. Its size bounds both the image copy and the count check in scan.
    m_image.assign(static_cast<size_t>(ceilDivide(int64_t(getDevice()->getDiskInfo()->getTotalSectors()), 8)), 0);
    return 0;
}

int64_t ScanObjectFromFlash::deviceWide(int64_t address) const
{
    const schema::DiskInfo& disk = *getDevice()->getDiskInfo();
    const int64_t perChip = int64_t(disk.getBlocksPerChip()) * disk.getSectorsPerBlock();
    // Other-format addresses are offsets within the header's chip. With 1000 sectors a chip, chip
    // 2 and address 1234 map to 2000 + 234 = 2234. Own-format addresses are used as they stand.
    return m_header.chipLocal ? m_header.chip * perChip + address % perChip : address;
}

const unsigned char* ScanObjectFromFlash::readImageSector(int64_t address)
{
    schema::UsbDevice* device = getDevice();
    const schema::DiskInfo& disk = *device->getDiskInfo();
    const int64_t perChip = int64_t(disk.getBlocksPerChip()) * disk.getSectorsPerBlock();
    const int64_t wide = deviceWide(address);
    // Reads one sector, split into chip and offset within the chip. A null buffer means the read
    // failed and is returned to the caller as it is.
    const unsigned char* data =
        device->readFlashSectors(static_cast<int>(wide / perChip), static_cast<int>(wide % perChip), 1);
    if (data == nullptr) {
        CPLOG(3, "Read Block Bitmap from Flash failed on device %s on phyical address : %d", device->getName(),
              static_cast<int>(wide / disk.getSectorsPerBlock()));
    }
    return data;
}

bool ScanObjectFromFlash::takeHeader(const unsigned char* data, int64_t sector, int chip)
{
    const auto* h = reinterpret_cast<const SectorBitmapImageHeader*>(data);
    const uint32_t m1 = h->magic[0].get();
    const uint32_t m2 = h->magic[1].get();
    // The own format needs both words equal to MAGIC, and the other format needs exactly
    // kOtherMagic1 then kOtherMagic2. Anything else is not a header, and m_header stays untouched.
    const bool own = m1 == SectorBitmapImageHeader::MAGIC && m2 == SectorBitmapImageHeader::MAGIC;
    if (!own && !(m1 == kOtherMagic1 && m2 == kOtherMagic2)) {
        return false;
    }
    // Reset before filling, so nothing from an earlier candidate remains.
    m_header = Header{};
    m_header.sector = sector;
    m_header.chip = chip;
    m_header.chipLocal = !own;
    if (own) {
        m_header.l2Count = h->l2Count.get();
        m_header.imageSectors = h->imageSectors.get();
    } else {
        // The other format carries no counts, so they are derived from this flash. Bitmap sectors
        // are the image bytes over SECTOR_BYTES, rounded up; tables are those over ENTRIES,
        // rounded up; the header adds one. If ENTRIES were 128, 300 bitmap sectors would need 3
        // tables and 304 sectors in all.
        const int bitmapSectors = static_cast<int>(ceilDivide(m_image.size(), SECTOR_BYTES));
        m_header.l2Count = ceilDivide(bitmapSectors, SectorBitmapImageL2::ENTRIES);
        m_header.imageSectors = bitmapSectors + m_header.l2Count + 1;
    }
    // No more addresses are taken than the header's table holds, even when the count is larger;
    // scan rejects such counts afterwards.
    const int64_t listed = std::min<int64_t>(m_header.l2Count, SectorBitmapImageHeader::L2_ENTRIES);
    for (int i = 0; i < listed; ++i) {
        m_header.l2Addresses.push_back(h->l2Address[i].get());
    }
    return true;
}

DeviceResult ScanObjectFromFlash::findHeader()
{
    schema::UsbDevice* device = getDevice();
    const schema::DiskInfo& disk = *device->getDiskInfo();
    const _FLASH_CHIP_INFO& chip = *device->getFlashInfo()->getChipInfo();
    const bool tlc = chip.TLC != 0;
    // TLC flash counts blocks and pages by the chip table's real values rather than by the disk
    // info.
    const int blocks = disk.getChipsPerDisk() * (tlc ? chip.RealBlockPerChip : disk.getBlocksPerChip());
    const int searched = (tlc ? chip.RealPagePerBlock : disk.getPagesPerBlock()) * disk.getSectorsPerPage();
    const int n = tlc && chip.RealPagePerBlock == 94 ? kShortTlcRead : std::min(searched, kMaxRead);
    // The progress share per read, in percent: 1000 blocks of 256 sectors, read 128 at a time,
    // make 2000 reads of 0.05 each.
    const float share = 100.0f / (static_cast<float>(blocks) * static_cast<float>(searched) / static_cast<float>(n));
    device->updateProgressInfo(1);
    // Searching from the last block first means the highest block holding a header wins.
    for (int b = blocks - 1; b >= 0; --b) {
        const int chipNo = b / disk.getBlocksPerChip();
        const int first = b % disk.getBlocksPerChip() * disk.getSectorsPerBlock();
        for (int offset = 0; offset < searched; offset += n) {
            TESSOR_HAND_ON(stopAsked(*device, kSearch));
            const int count = std::min(n, searched - offset);
            const unsigned char* data = device->readFlashSectors(chipNo, first + offset, count);
            if (data == nullptr) {
                CPLOG(3, "Read Block Bitmap from Flash failed on device %s on phyical address : %d",
                      device->getName(), b);
                // One failed read ends the whole search; later blocks are not tried.
                return device->failed(DeviceCode::ACCESS_FAILED, kSearch);
            }
            m_progress.add(device, share);
            for (int s = 0; s < count; ++s) {
                // The recorded sector is device-wide, built from the block number and the offset.
                if (takeHeader(data + s * SECTOR_BYTES, int64_t(b) * disk.getSectorsPerBlock() + offset + s, chipNo)) {
                    return DeviceResult::success();
                }
            }
        }
    }
    CPLOG(3, "Read Sector Bitmap and Block Bitmap from Flash failed for device %s", device->getName());
    return DeviceResult::failure(DeviceCode::SCAN_FAILED,
                                 std::string(kSearch) + ": no block of the flash holds a saved bitmap");
}

// Fills m_addresses with bitmapSectors entries taken in order from the listed tables, and fills
// m_l2Sectors with the tables it read.
DeviceResult ScanObjectFromFlash::readAddresses(int64_t bitmapSectors)
{
    const int64_t total = getDevice()->getDiskInfo()->getTotalSectors();
    m_addresses.clear();
    m_l2Sectors.clear();
    for (const int64_t l2 : m_header.l2Addresses) {
        // Stops at an out-of-range table address or as soon as enough addresses are held.
        if (l2 >= total || static_cast<int>(m_addresses.size()) >= bitmapSectors) {
            break;
        }
        const unsigned char* data = readImageSector(l2);
        if (data == nullptr) {
            return getDevice()->failed(DeviceCode::ACCESS_FAILED, "reading the saved bitmap's address table");
        }
        // The raw table address is kept here; keepImage maps it device-wide.
        m_l2Sectors.push_back(l2);
        const auto* entries = reinterpret_cast<const SectorBitmapImageL2*>(data);
        for (int j = 0; j < SectorBitmapImageL2::ENTRIES && static_cast<int>(m_addresses.size()) < bitmapSectors; ++j) {
            const int64_t address = entries->bitmapAddress[j].get();
            // An out-of-range entry ends that table only, and the next table is read.
            if (address >= total) {
                break;
            }
            m_addresses.push_back(address);
        }
    }
    // Too few addresses across all the tables means the image cannot be rebuilt.
    if (static_cast<int>(m_addresses.size()) < bitmapSectors) {
        CPLOG(3, "Read out Sectors is not equal to Sector for sectorBitmap ,so it maybe corrupt");
        return DeviceResult::failure(DeviceCode::SCAN_FAILED, "the saved bitmap lists " +
                                                                  std::to_string(m_addresses.size()) + " of its " +
                                                                  std::to_string(bitmapSectors) + " sectors");
    }
    return DeviceResult::success();
}

DeviceResult ScanObjectFromFlash::readImage(int64_t bitmapSectors)
{
    schema::UsbDevice* device = getDevice();
    for (int k = 0; k < bitmapSectors; ++k) {
        TESSOR_HAND_ON(stopAsked(*device, "reading the saved bitmap"));
        const unsigned char* data = readImageSector(m_addresses[k]);
        if (data == nullptr) {
            return device->failed(DeviceCode::ACCESS_FAILED, "reading the saved bitmap");
        }
        const size_t at = size_t(k) * SECTOR_BYTES;
        // Sector k lands at byte k times SECTOR_BYTES, and the last copy is cut at the image's
        // end. The count check in scan keeps this offset below the image size, so the subtraction
        // cannot wrap.
        std::memcpy(m_image.data() + at, data, std::min<size_t>(SECTOR_BYTES, m_image.size() - at));
    }
    return DeviceResult::success();
}

void ScanObjectFromFlash::keepImage()
{
    schema::UsbDevice* device = getDevice();
    m_sectorBitmap = Sptr<SectorBitmap>(new SectorBitmap(device, "Readout SectorBitmap"));
    // Set to good first, so that after the OR below only the bits the image sets remain marked.
    m_sectorBitmap->setAsGood();
    // The image covers the bitmap exactly.
    (void)m_sectorBitmap->updateBitmap(m_image.data(), static_cast<int>(m_image.size()), 0);
    (void)m_sectorBitmap->update(device);  // judged in memory: nothing can fail
    // Where the image lies: the save at this level keeps it there.
    Sptr<schema::BaseAddress> image(
        new schema::BaseAddress(device->getDiskInfo(), static_cast<int>(m_header.sector)));
    // The address list runs in this order: the header, then each address table, then each bitmap
    // sector, all device-wide.
    std::vector<int64_t> sectors = {m_header.sector};
    for (const int64_t l2 : m_l2Sectors) {
        sectors.push_back(deviceWide(l2));
    }
    for (const int64_t a : m_addresses) {
        sectors.push_back(deviceWide(a));
    }
    for (const int64_t s : sectors) {
        image->addData(Sptr<schema::BaseData>(new schema::BaseAddress(device->getDiskInfo(), static_cast<int>(s))));
    }
    m_sectorBitmap->setAddress(image);
}

DeviceResult ScanObjectFromFlash::scan()
{
    TESSOR_HAND_ON(findHeader());
    // The sectors left for the bitmap once the tables and the header are taken out: 304 sectors
    // with 3 tables leave 300.
    const int64_t bitmapSectors = m_header.imageSectors - m_header.l2Count - 1;
    // Counts that cannot describe this flash's bitmap are no image of it.
    if (m_header.l2Count < 1 || m_header.l2Count > SectorBitmapImageHeader::L2_ENTRIES || bitmapSectors < 1 ||
        static_cast<size_t>(bitmapSectors) > ceilDivide(m_image.size(), SECTOR_BYTES)) {
        CPLOG(3, "Read out Sectors is not equal to Sector for sectorBitmap ,so it maybe corrupt");
        return DeviceResult::failure(DeviceCode::SCAN_FAILED,
                                     "the saved bitmap's header at sector " + std::to_string(m_header.sector) +
                                         " gives counts no bitmap of this flash has");
    }
    // The addresses are read before the image, because readImage reads through m_addresses.
    TESSOR_HAND_ON(readAddresses(bitmapSectors));
    TESSOR_HAND_ON(readImage(bitmapSectors));
    // The engine's bitmap is replaced only after every read has succeeded.
    keepImage();
    return DeviceResult::success();
}

}  // namespace Tessor::usb
