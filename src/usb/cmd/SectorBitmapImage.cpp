// Saving the sector bitmap on the device's own flash, near its end.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/BitRange.h"
#include "usb/cmd/BlockBitmap.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/cmd/SectorBitmapImage.h"

namespace Tessor::usb {

using schema::DeviceResult;

namespace {

// The most blocks a single eraseBlocks call is given when clearing below a kept image.
constexpr int kEraseBatch = 32;
// The block bitmap keeps a block of its own only on a flash with more good blocks than this.
constexpr int kBlockBitmapMinGood = 64;

// Walks the children from an empty start until getNextData returns null, in the order getNextData
// gives them.
std::vector<Sptr<schema::BaseAddress>> childrenOf(const Sptr<schema::BaseAddress>& parent)
{
    std::vector<Sptr<schema::BaseAddress>> out;
    for (Sptr<schema::BaseData> c = parent->getNextData({}); c; c = parent->getNextData(c)) {
        out.push_back(Sptr<schema::BaseAddress>(c));
    }
    return out;
}

}  // namespace

// The delegated constructor sets this flash's own m_l2SectorCount and m_imageSectorCount before
// the header's counts are compared with them.
SectorBitmap::SectorBitmap(schema::UsbDevice* device, const SectorBitmapImageHeader& h)
    : SectorBitmap(device, "SectorBitmap(r)")
{
    // Only the counts of this flash's own image cover its whole bitmap:
    // nothing of another image is trusted.
    if (int64_t(h.l2Count.get()) != m_l2SectorCount || int64_t(h.imageSectors.get()) != m_imageSectorCount) {
        CPLOG(3, "Read out Sectors is not equal to Sector for sectorBitmap ,so it maybe corrupt");
        setAsBad();
    } else {
        CPLOG(7, "Sector Bitmap are stored in sector %d", m_imageSectorCount);
        readImage(device, h);
    }
    schema::SystemInfo::debugBuffer(getBitmap(), m_length, "sector bit map");
    // The block bitmap is created only after the sector bitmap holds its final bits, and update
    // then rebuilds it from them.
    m_blockBitmap = Sptr<BlockBitmap>(new BlockBitmap(this));
    (void)update(device);  // rebuilding the block bitmap reports nothing
}

// m_headerBuffer holds the header as sector 0 and L2 table k as sector k+1, the same layout
// createSectorTables fills.
void SectorBitmap::readImage(schema::UsbDevice* device, const SectorBitmapImageHeader& h)
{
    const BitmapGeometry& g = m_geometry;
    const int64_t perChip = int64_t(g.blocksPerChip) * g.sectorsPerBlock();
    const int64_t total = g.totalSectors();
    // The sector at `address` into `out`; false (logged) when it cannot be read.
    auto read = [&](uint32_t address, unsigned char* out, int length, const char* what) {
        // An address at or past the flash's last sector is not read and counts as a failed read.
        // Other addresses are split into chip and offset.
        const unsigned char* data =
            address < total ? device->readFlashSectors(static_cast<int>(address / perChip),
                                                       static_cast<int>(address % perChip), 1)
                            : nullptr;
        if (data == nullptr) {
            CPLOG(3, "Read Sector Bitmap %sfrom Flash failed on device %s on phyical address : %d", what,
                  device->getName(), static_cast<int>(address));
            return false;
        }
        std::memcpy(out, data, static_cast<size_t>(length));
        return true;
    };
    m_headerBuffer.assign(static_cast<size_t>(m_l2SectorCount + 1) * SECTOR_BYTES, 0xFF);
    std::memcpy(m_headerBuffer.data(), &h, SECTOR_BYTES);
    for (int k = 0; k < m_l2SectorCount; ++k) {
        // A failed L2 read is only logged, and that table keeps the 0xFF it was filled with.
        read(h.l2Address[k].get(), m_headerBuffer.data() + size_t(k + 1) * SECTOR_BYTES, SECTOR_BYTES, "L2 table ");
    }
    unsigned char* bits = getBitmap();
    // The bitmap sectors number the image's sectors minus the L2 sectors and the header. Bitmap
    // sector i is found in L2 table i / ENTRIES, entry i % ENTRIES.
    for (int i = 0; i < m_imageSectorCount - m_l2SectorCount - 1; ++i) {
        const auto* l2 = reinterpret_cast<const SectorBitmapImageL2*>(m_headerBuffer.data() +
                                                                      size_t(1 + i / SectorBitmapImageL2::ENTRIES) *
                                                                          SECTOR_BYTES);
        const int at = i * SECTOR_BYTES;
        // The last sector may be partial: with 512-byte sectors and m_length 1300, i=2 gives at
        // 1024 and length 276.
        const int length = std::min(SECTOR_BYTES, m_length - at);
        if (!read(l2->bitmapAddress[i % SectorBitmapImageL2::ENTRIES].get(), bits + at, length, "")) {
            // An unreadable bitmap sector marks all of its sectors bad.
            std::memset(bits + at, 0xFF, static_cast<size_t>(length));
        }
    }
}

std::optional<int> SectorBitmap::findFirstFreeSector() const
{
    const BitmapGeometry& g = m_geometry;
    // On TLC flash, the end is taken from realBlocksPerChip rather than totalSectors.
    const int64_t total =
        g.tlc ? int64_t(g.realBlocksPerChip) * g.sectorsPerBlock() * g.chips : g.totalSectors();
    int64_t good = 0;
    // The scan runs downward from two blocks before the end and counts good sectors. It returns
    // the first sector at which more than four times the image's sector count lie at or above it,
    // so an image of 10 sectors needs 41 good ones.
    for (int64_t s = total - 2 * int64_t(g.sectorsPerBlock()); s >= 0; --s) {
        good += BitRange::test(getBitmap(), s) ? 0 : 1;
        if (good > 4 * int64_t(m_imageSectorCount)) {
            return static_cast<int>(s);
        }
    }
    return std::nullopt;
}

// Children are taken page by page from startBlock on, with at most one run of consecutive good
// sectors per page. An empty result means the blocks ran out first.
Sptr<schema::BaseAddress> SectorBitmap::allocateAddresses(int startBlock)
{
    schema::UsbDevice* device = getDevice();
    const BitmapGeometry& g = m_geometry;
    Sptr<schema::BaseAddress> image(new schema::BaseAddress(device, startBlock, 0, 0));
    int taken = 0;
    for (int block = startBlock; block < g.totalBlocks(); ++block) {
        for (int page = 0; page < g.pagesPerBlock; ++page) {
            const int64_t first = g.firstSectorOfBlock(block) + int64_t(page) * g.sectorsPerPage;
            bool inRun = false;
            for (int i = 0; i < g.sectorsPerPage; ++i) {
                if (BitRange::test(getBitmap(), first + i)) {
                    if (inRun) {
                        break;  // one run of good sectors a page
                    }
                    continue;
                }
                inRun = true;
                image->addData(Sptr<schema::BaseData>(new schema::BaseAddress(device, block, page, i)));
                if (++taken == m_imageSectorCount) {
                    return image;
                }
                // After the header and the L2 sectors (l2 + 1 children), allocation moves to the
                // next page.
                if (taken == m_l2SectorCount + 1) {
                    break;  // the bitmap sectors start on a page of their own
                }
            }
        }
    }
    return {};
}

// Children are in image order: the header, then the L2 sectors, then the bitmap sectors.
void SectorBitmap::createSectorTables(const Sptr<schema::BaseAddress>& image)
{
    TESSOR_ASSERT(getDevice() != nullptr);
    const std::vector<Sptr<schema::BaseAddress>> sectors = childrenOf(image);
    TESSOR_ASSERT(static_cast<int>(sectors.size()) == m_imageSectorCount);
    std::fill(m_headerBuffer.begin(), m_headerBuffer.end(), 0xFF);
    auto* header = reinterpret_cast<SectorBitmapImageHeader*>(m_headerBuffer.data());
    auto* l2 = reinterpret_cast<SectorBitmapImageL2*>(m_headerBuffer.data() + SECTOR_BYTES);
    // Image indices l2+1 onwards are the bitmap sectors, and entry is the bitmap sector's index
    // among them.
    for (int i = m_l2SectorCount + 1; i < m_imageSectorCount; ++i) {
        const int entry = i - m_l2SectorCount - 1;
        l2[entry / SectorBitmapImageL2::ENTRIES].bitmapAddress[entry % SectorBitmapImageL2::ENTRIES].set(
            static_cast<uint32_t>(sectors[i]->getPhyAddress()));
    }
    header->magic[0].set(SectorBitmapImageHeader::MAGIC);
    header->magic[1].set(SectorBitmapImageHeader::MAGIC);
    header->l2Count.set(static_cast<uint32_t>(m_l2SectorCount));
    header->imageSectors.set(static_cast<uint32_t>(m_imageSectorCount));
    for (int k = 0; k < m_l2SectorCount; ++k) {
        header->l2Address[k].set(static_cast<uint32_t>(sectors[1 + k]->getPhyAddress()));
    }
}

Sptr<schema::BaseAddress> SectorBitmap::placeImage()
{
    const BitmapGeometry& g = m_geometry;
    const std::optional<int> free = findFirstFreeSector();
    if (!free) {
        CPLOG(3, "No good sector to save sector bit map ");
        return {};
    }
    // The free sector is rounded up to a block boundary: sector 1000 with 256 sectors a block
    // gives block 4.
    const int startBlock = ceilDivide(*free, g.sectorsPerBlock());
    CPLOG(7, "First FreeBlock NO =%d", startBlock);
    Sptr<schema::BaseAddress> image = allocateAddresses(startBlock);
    if (!image) {
        CPLOG(3, "Address allocatation for sector bitmap failed");
        return {};
    }
    // Recording the image as the bitmap's address lets a scan-level-3 save reuse it through
    // getAddress.
    setAddress(image);
    createSectorTables(image);
    CPLOG(7, "%d sectors are allocated for sectors bitmap", m_imageSectorCount);
    return image;
}

DeviceResult SectorBitmap::writeFlash(schema::UsbDevice* device) { return save(device); }

DeviceResult SectorBitmap::save(schema::UsbDevice* device)
{
    TESSOR_ASSERT(device != nullptr);
    const BitmapGeometry& g = m_geometry;
    // The image keeps the bitmap of this moment, without its own blocks.
    std::vector<unsigned char> stored(static_cast<size_t>(m_imageSectorCount - m_l2SectorCount - 1) * SECTOR_BYTES,
                                      0xFF);
    std::memcpy(stored.data(), getBitmap(), static_cast<size_t>(m_length));

    // The block bitmap's own block is also marked bad in this sector bitmap.
    if (m_blockBitmap->getValideBlocks() > kBlockBitmapMinGood) {
        const std::optional<int> block = m_blockBitmap->findFirstFreeBlock();
        if (block && m_blockBitmap->allocateAddresses(*block)) {
            setAsBad(*block);
        }
    }
    const bool formatOnly = device->getScanConfig()->getScanLevel() == 3;
    Sptr<schema::BaseAddress> image = getAddress();
    // Below scan level 3, or when no address is recorded, a new place is found and its tables are
    // rebuilt.
    if (!formatOnly || !image) {
        image = placeImage();
        if (!image) {
            return DeviceResult::failure(schema::DeviceCode::TOO_MANY_BAD_BLOCKS,
                                         "no good block is left where the saved bad-block map may stand");
        }
    }

    const std::vector<Sptr<schema::BaseAddress>> sectors = childrenOf(image);
    const int perChip = g.blocksPerChip * g.sectorsPerBlock();
    // Blocks counted over the whole device, as both bitmaps count them.
    int first = -1;
    int last = -1;
    // Only a change from the previous child's block sets a mark. Since allocation ascends, first
    // is the image's lowest block.
    for (const Sptr<schema::BaseAddress>& a : sectors) {
        const int block = a->getPhyAddress() / g.sectorsPerBlock();
        if (block != last) {
            setAsBad(block);
            m_blockBitmap->setAsBad(block);
            first = first < 0 ? block : first;
            last = block;
        }
    }

    // Blocks 0 through first-2 are erased, leaving the block just below the image. A batch stops
    // at the chip's end: with 1000 blocks a chip, start 992 gives count 8.
    if (formatOnly) {
        // The image lies on the flash already, where the read-back found it:
        // only the blocks below it are cleared, no batch crossing a chip's end.
        for (int start = 0; start < first - 1;) {
            const int count =
                std::min({kEraseBatch, first - 1 - start, g.blocksPerChip - start % g.blocksPerChip});
            if (device->eraseBlocks(start, count) != 0) {
                return device->failed(schema::DeviceCode::BITMAP_SAVE_FAILED,
                                      "clearing the blocks below the saved bitmap");
            }
            start += count;
        }
        return DeviceResult::success();
    }
    (void)device->eraseChip();  // the image written below reports its own failures
    // Children whose addresses follow one another on the same page are written in one call.
    // Sectors 8, 9 and 10 with 8 sectors a page all lie on page 1, so they take one write of 3.
    for (size_t i = 0; i < sectors.size();) {
        const int firstAddress = sectors[i]->getPhyAddress();
        size_t end = i + 1;
        while (end < sectors.size() && sectors[end]->getPhyAddress() == firstAddress + int(end - i) &&
               sectors[end]->getPhyAddress() / g.sectorsPerPage == firstAddress / g.sectorsPerPage) {
            ++end;
        }
        std::vector<unsigned char> run;
        for (size_t k = i; k < end; ++k) {
            const int n = static_cast<int>(k);
            // Children 0 to l2 come from the header buffer (the header, then the L2 tables), and
            // the rest from the stored bitmap copy.
            const unsigned char* data = n <= m_l2SectorCount
                                            ? m_headerBuffer.data() + size_t(n) * SECTOR_BYTES
                                            : stored.data() + size_t(n - m_l2SectorCount - 1) * SECTOR_BYTES;
            run.insert(run.end(), data, data + SECTOR_BYTES);
        }
        if (device->writeFlashSectors(firstAddress / perChip, firstAddress % perChip, static_cast<int>(end - i),
                                      run.data()) != 0) {
            CPLOG(3, "Download Sector Bitmap to Flash failed on device %s on phyical address : %d", device->getName(),
                  firstAddress);
            return device->failed(schema::DeviceCode::BITMAP_SAVE_FAILED, "writing the bitmap to the flash");
        }
        i = end;
    }
    return DeviceResult::success();
}

}  // namespace Tessor::usb
