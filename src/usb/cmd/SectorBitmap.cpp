/*
 * Keeps one bit per flash sector, set when the sector is bad, filled from scan results or a sample
 * file and then cleaned up by rules the scan priority selects. cleanUp runs the first-page rule,
 * the whole-block rule, the whole-page rules and the BlockBitmap's block judgement in that order,
 * each on what the one before left. setupList then files every block under each run of good
 * sectors its pages offer. For multi-plane work the single-plane bits and a folded copy live in
 * m_buffer and m_otherPlaneView, swapped so m_buffer holds the current view, which
 * m_multiPlaneView records.
 */
#include "usb/cmd/SectorBitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "platform/taval/Taval.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/PlaneInfo.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "schema/device/VersionInfo.h"
#include "usb/cmd/BitRange.h"
#include "usb/cmd/BlockBitmap.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

namespace {

// Bitmap sectors one level-2 sector accounts for when the image is sized.
constexpr int kL2Entries = 128;
// Compared with the device's version number to choose updates that only add bad sectors.
constexpr unsigned kSmallPageFirmware = 0xF0;

}  // namespace

SectorBitmap::SectorBitmap(schema::UsbDevice* device, const std::string& name)
    : BaseCmdData(device, name), m_geometry(BitmapGeometry::ofDevice(device))
{
    CPLOG(7, "constructing SectorBitmap.....");
    init();
}

SectorBitmap::SectorBitmap(const BitmapGeometry& geometry, const std::string& name)
    : BaseCmdData(name), m_geometry(geometry)
{
    CPLOG(7, "constructing SectorBitmap.....");
    m_diskInfo = geometry.toDiskInfo();
    init();
}

SectorBitmap::~SectorBitmap() = default;

DeviceResult SectorBitmap::canMap(const BitmapGeometry& geometry, const std::string& who)
{
    const std::string reason = geometry.unsupportedReason();
    if (reason.empty()) {
        return DeviceResult::success();
    }
    CPLOG(3, "The sector bitmap of %s cannot map a flash of %d chips x %d blocks x %d pages x %d sectors: %s",
        who.c_str(), geometry.chips, geometry.blocksPerChip, geometry.pagesPerBlock, geometry.sectorsPerPage,
        reason.c_str());
    return DeviceResult::failure(schema::DeviceCode::SCAN_BITMAP_FAILED,
                                 "the sector bitmap cannot map a flash of " + std::to_string(geometry.chips) +
                                     " chips x " + std::to_string(geometry.blocksPerChip) + " blocks x " +
                                     std::to_string(geometry.pagesPerBlock) + " pages x " +
                                     std::to_string(geometry.sectorsPerPage) + " sectors: " + reason);
}

int SectorBitmap::myInit()
{
    // Asserted first so the sizes below come from a geometry the bitmap can map.
    TESSOR_ASSERT(canMap(m_geometry, getName()).ok());
    const int length = static_cast<int>(ceilDivide(m_geometry.totalSectors(), 8));
    const int bitmapSectors = ceilDivide(length, SECTOR_BYTES);
    // With 300 bitmap sectors this gives ceil(300 / 128) = 3 level-2 sectors and 1 + 3 + 300 = 304
    // image sectors; the header buffer covers the first sector and the level-2 sectors, filled
    // with 0xFF.
    m_l2SectorCount = ceilDivide(bitmapSectors, kL2Entries);
    m_imageSectorCount = 1 + m_l2SectorCount + bitmapSectors;
    m_headerBuffer.assign(static_cast<size_t>(m_l2SectorCount + 1) * SECTOR_BYTES, 0xFF);
    CPLOG(7, "Sector Image with length of %d, need %d sectors to store it(%d for sector bitmap;%d for l2-table)",
        length, m_imageSectorCount, bitmapSectors, m_l2SectorCount);
    m_length = length;
    return 0;
}

int SectorBitmap::myInitLater()
{
    setAsGood();
    m_blockBitmap = Sptr<BlockBitmap>(new BlockBitmap(this));
    // One block list per cell of the sectorsPerPage by sectorsPerPage matrix that setupList fills;
    // it must be sized here before setupList runs.
    m_blockLists.assign(static_cast<size_t>(m_geometry.sectorsPerPage) * m_geometry.sectorsPerPage, {});
    return 0;
}

DeviceResult SectorBitmap::readOutDataFromFile(const std::string& fileName)
{
    const int size = usbGetFileSize(fileName.c_str());
    if (size < 1) {
        CPLOG(3, "File '%s' is not exist", fileName.c_str());
        return DeviceResult::failure(DeviceCode::SCAN_FAILED, "the bitmap file '" + fileName + "' does not exist");
    }
    // A file shorter than the bitmap fills only its start and the rest keeps what it held; bytes
    // past m_length in the file are ignored.
    const int wanted = std::min(size, m_length);
    // The sample file's text is the system's own for this read too.
    if (usbReadFile(fileName.c_str(), m_buffer.data(), wanted, 0) != wanted) {
        CPLOG(4, "Read scan sample file '%s' failed", fileName.c_str());
        return DeviceResult::failure(DeviceCode::SCAN_FAILED, "reading " + std::to_string(wanted) +
                                                                  " bytes of the bitmap file '" + fileName + "' failed");
    }
    // Rebuilt on the bits just read; cleanUp runs only when a device supplies the scan priority.
    m_blockBitmap = Sptr<BlockBitmap>(new BlockBitmap(this));
    CPLOG(7, " Read Sector Bit Map From File %s ", fileName.c_str());
    if (getDevice() != nullptr) {
        (void)update(getDevice());  // judged in memory: nothing can fail
    }
    return DeviceResult::success();
}

DeviceResult SectorBitmap::updateBitmap(const unsigned char* buffer, int length, int startSector)
{
    const int64_t byte = startSector / 8;
    // Bounds are in bytes: the start sector rounded down to a byte plus the buffer's length must
    // stay within m_length.
    if (startSector < 0 || length < 0 || byte + length > m_length) {
        CPLOG(3, "update sector bitmap at start sector %d with buffer length %d is out of range %d", startSector,
            length, m_length);
        return DeviceResult::failure(DeviceCode::ACCESS_FAILED, "the results of " + std::to_string(8 * int64_t(length)) +
                                                                    " sectors from sector " +
                                                                    std::to_string(startSector) +
                                                                    " lie past the flash's sector bitmap");
    }
    // An unaligned start is only logged: sector 13 lands on byte 1, so the buffer's bits are ORed
    // in from sector 8.
    if (startSector % 8 != 0) {
        CPLOG(3, "update sector bitmap at start sector %d is not in the border of byte", startSector);
    }
    unsigned char* bits = getBitmap();
    for (int i = 0; i < length; ++i) {
        // ORed, so a result can add bad sectors but never clears one.
        bits[byte + i] |= buffer[i];
    }
    return DeviceResult::success();
}

void SectorBitmap::updateBitmap(const unsigned char* pageBits, int length, Sptr<schema::BaseAddress> pages)
{
    TESSOR_ASSERT(pageBits != nullptr && pages);
    const int sectorsPerPage = m_geometry.sectorsPerPage;
    // Each little-endian 16-bit word holds 16 / sectorsPerPage pages, lowest bits first: with 4
    // sectors a page, page 0 is bits 0 to 3 and page 3 bits 12 to 15. A count that does not divide
    // 16 leaves the top bits of each word unread.
    const int pagesPerWord = 16 / sectorsPerPage;
    const unsigned pageMask = (1u << sectorsPerPage) - 1u;
    const int64_t total = m_geometry.totalSectors();
    // Small-page firmware only ever reports failures; the others report every page.
    const bool orOnly = getDevice() != nullptr && getDevice()->getVersion() &&
                        getDevice()->getVersion()->getVersionNumber() == kSmallPageFirmware;
    Sptr<schema::BaseData> child;
    // A trailing odd byte of pageBits is not read.
    for (int word = 0; word < length / 2; ++word) {
        unsigned bits = fieldAt<Le16>(pageBits + 2 * word);
        for (int page = 0; page < pagesPerWord; ++page, bits >>= sectorsPerPage) {
            child = pages->getNextData(child);
            Sptr<schema::BaseAddress> address = child;
            // Results end at the first page with no address or an address outside the flash;
            // earlier pages keep what was applied.
            if (!address) {
                return;
            }
            const int64_t sector = address->getPhyAddress();
            if (sector < 0 || sector >= total) {
                CPLOG(7, "total chipNO=%d,block =%d,Block =%d", m_geometry.chips, m_geometry.blocksPerChip,
                    m_geometry.totalBlocks());
                CPLOG(3, "sectorNo(%d) is bigger than the totalSectors(%d)", static_cast<int>(sector),
                    static_cast<int>(total));
                return;
            }
            const unsigned result = bits & pageMask;
            for (int s = 0; s < sectorsPerPage; ++s) {
                // A set bit marks the sector bad; a clear one marks it good unless the firmware
                // reports only failures.
                if ((result >> s) & 1u) {
                    BitRange::set(getBitmap(), sector + s);
                } else if (!orOnly) {
                    BitRange::clear(getBitmap(), sector + s);
                }
            }
        }
    }
}

void SectorBitmap::setAsBad(int block)
{
    if (block < 0 || block >= m_geometry.totalBlocks()) {
        CPLOG(3, "%s: block %d is outside the flash", m_name.c_str(), block);
        return;
    }
    BitRange::fill(getBitmap(), m_geometry.firstSectorOfBlock(block), m_geometry.sectorsPerBlock(), true);
}

unsigned char* SectorBitmap::getBitmapOfBlock(int block)
{
    return getBitmap() + static_cast<int64_t>(block) * getLength4BitmapOfBlock();
}

int SectorBitmap::getLength4BitmapOfBlock() const
{
    // Truncates, so blocks are addressed in whole bytes only when sectorsPerBlock is a multiple of
    // 8.
    return m_geometry.sectorsPerBlock() / 8;
}

int SectorBitmap::getValideSectors(schema::UsbDevice* /*device*/) const
{
    // Counts clear bits over all m_length bytes, so padding bits past the last sector in the final
    // byte count as valid too.
    return static_cast<int>(int64_t(m_length) * 8 - BitRange::countSet(getBitmap(), 0, int64_t(m_length) * 8));
}

DeviceResult SectorBitmap::update(schema::UsbDevice* device)
{
    TESSOR_ASSERT(device != nullptr);
    cleanUp(device->getScanConfig()->getScanPriority());
    return DeviceResult::success();
}

void SectorBitmap::cleanUp(int priority)
{
    // Priority 3 is the only one where the first page decides for the block, and also the only one
    // where the whole-block rule marks nothing.
    if (priority == 3) {
        judgeFirstPages(m_geometry.dataPages());
    }
    // The count is taken after the first-page rule; the page rules use it as their baseline.
    const int64_t badTotal = applyWholeBlockRule(priority);
    applyWholePageRule(priority, badTotal);
    if (m_geometry.tlc) {
        m_blockBitmap->judgeTlcBlocks(priority);
    } else {
        m_blockBitmap->judgeBlocks(priority);
    }
}

// The first page decides for every data page of the block.
void SectorBitmap::judgeFirstPages(int dataPages)
{
    const int sectorsPerPage = m_geometry.sectorsPerPage;
    for (int block = 0; block < m_geometry.totalBlocks(); ++block) {
        const int64_t first = m_geometry.firstSectorOfBlock(block);
        const bool bad = BitRange::anySet(getBitmap(), first, sectorsPerPage);
        // Clears as well as sets: a good first page makes every data page good, earlier bad marks
        // included.
        BitRange::fill(getBitmap(), first, int64_t(sectorsPerPage) * dataPages, bad);
    }
}

// Returns the bad sectors counted before any block was marked.
int64_t SectorBitmap::applyWholeBlockRule(int priority)
{
    const int sectorsPerBlock = m_geometry.sectorsPerBlock();
    // More than 90% bad marks the block: with 1024 sectors a block the limit is 921, so 922 bad
    // sectors condemn it.
    const int64_t limit = int64_t(sectorsPerBlock) * 90 / 100;
    int64_t total = 0;
    for (int block = 0; block < m_geometry.totalBlocks(); ++block) {
        const int64_t badSectors = BitRange::countSet(getBitmap(), m_geometry.firstSectorOfBlock(block), sectorsPerBlock);
        total += badSectors;
        if (priority != 3 && badSectors > limit) {
            CPLOG(7, "badSectors = %d ", static_cast<int>(badSectors));
            setAsBad(block);
        }
    }
    return total;
}

void SectorBitmap::applyWholePageRule(int priority, int64_t badTotal)
{
    if (m_geometry.tlc) {
        // TLC applies its page rule only while fewer than 3/4 of all sectors were bad before
        // blocks were marked; priority plays no part there.
        if (badTotal < m_geometry.totalSectors() * 3 / 4) {
            applyTlcPageRule();
        }
        return;
    }
    // Other flashes widen pages only at priority 2 and only for 4 or 8 sectors a page, where a
    // page is a nibble or a byte.
    if (priority != 2 || (m_geometry.sectorsPerPage != 4 && m_geometry.sectorsPerPage != 8)) {
        return;
    }
    const int64_t total = m_geometry.totalSectors();
    // The bad count the bitmap would have if every page with any bad sector were wholly bad.
    int64_t widenedBad = 0;
    for (int i = 0; i < m_length; ++i) {
        const unsigned char byte = getBitmap()[i];
        if (m_geometry.sectorsPerPage == 8) {
            widenedBad += byte != 0 ? 8 : 0;
        } else {
            widenedBad += ((byte & 0x0F) != 0 ? 4 : 0) + ((byte & 0xF0) != 0 ? 4 : 0);
        }
    }
    // Widening must add at most 10% to the earlier count or leave more than 80% good, and never
    // make over 60% bad: with 1000 sectors and 100 counted bad, 105 or 180 widened pass, 250 fails
    // both first tests and 650 fails the last.
    const bool plausible =
        (widenedBad <= badTotal * 11 / 10 || total - widenedBad > total * 8 / 10) && widenedBad <= total * 3 / 5;
    if (plausible) {
        widenBadPages();
    }
}

// A page of 4 or 8 sectors with one bad sector is wholly bad.
void SectorBitmap::widenBadPages()
{
    for (int i = 0; i < m_length; ++i) {
        unsigned char& byte = getBitmap()[i];
        if (m_geometry.sectorsPerPage == 8) {
            // With 8 sectors a page each byte is one page; with 4, each nibble is.
            byte = byte != 0 ? 0xFF : 0x00;
        } else {
            byte = static_cast<unsigned char>(((byte & 0x0F) != 0 ? 0x0F : 0) | ((byte & 0xF0) != 0 ? 0xF0 : 0));
        }
    }
}

// TLC: a bad sector in the data pages condemns the block, and the pages past
// the data pages are never used. Judged on the result before it is applied.
void SectorBitmap::applyTlcPageRule()
{
    const int spanBytes = getLength4BitmapOfBlock();
    const int64_t dataSectors = int64_t(m_geometry.sectorsPerPage) * m_geometry.dataPages();
    const int64_t spanSectors = m_geometry.sectorsPerBlock();
    std::vector<unsigned char> span(static_cast<size_t>(spanBytes));
    // Writes into `span` the block's bits as the rule would leave them: a bad data sector makes
    // the whole span bad, otherwise only the sectors after the data pages are barred.
    auto ruledSpan = [&](int block) {
        const unsigned char* original = getBitmapOfBlock(block);
        if (BitRange::anySet(original, 0, dataSectors)) {
            std::fill(span.begin(), span.end(), 0xFF);
        } else {
            std::copy(original, original + spanBytes, span.begin());
            BitRange::fill(span.data(), dataSectors, spanSectors - dataSectors, true);
        }
    };
    int64_t nonZeroBytes = 0;
    for (int block = 0; block < m_geometry.totalBlocks(); ++block) {
        ruledSpan(block);
        // Each non-zero byte is taken as 8 bad sectors, so the estimate is at least the true bad
        // count.
        nonZeroBytes += std::count_if(span.begin(), span.end(), [](unsigned char b) { return b != 0; });
    }
    // The rule is dropped when its result would leave 3/4 or more of the sectors bad by that
    // estimate; the bitmap then stays unchanged.
    if (nonZeroBytes * 8 >= m_geometry.totalSectors() * 3 / 4) {
        return;
    }
    // The second pass recomputes each span and writes it back.
    for (int block = 0; block < m_geometry.totalBlocks(); ++block) {
        ruledSpan(block);
        std::copy(span.begin(), span.end(), getBitmapOfBlock(block));
    }
}

void SectorBitmap::setupList()
{
    const int sectorsPerPage = m_geometry.sectorsPerPage;
    // The lists are rebuilt from scratch on each call.
    for (auto& list : m_blockLists) {
        list.clear();
    }
    std::vector<int> matrix(static_cast<size_t>(sectorsPerPage) * sectorsPerPage);
    for (int block = 0; block < m_geometry.totalBlocks(); ++block) {
        std::fill(matrix.begin(), matrix.end(), 0);
        parseOneBlock(matrix.data(), getLength4BitmapOfBlock(), getBitmapOfBlock(block),
            static_cast<unsigned short>(sectorsPerPage));
        for (size_t cell = 0; cell < matrix.size(); ++cell) {
            if (matrix[cell] > 0) {
                // A block goes into each cell's list once, with the number of its pages offering
                // that run of good sectors.
                m_blockLists[cell].push_back(_BLOCK_NODE{block, matrix[cell]});
            }
        }
    }
    for (int row = 0; row < sectorsPerPage; ++row) {
        for (int col = 0; col < sectorsPerPage; ++col) {
            const auto& list = m_blockLists[static_cast<size_t>(row) * sectorsPerPage + col];
            if (!list.empty()) {
                CPLOG(7, " BlockList row =%d ,col = %d,BlockCount %d", row, col, static_cast<int>(list.size()));
            }
        }
    }
}

// Fills matrix[s][l - 1] with the pages whose sectors s .. s + l - 1 are all good.
void SectorBitmap::parseOneBlock(
    int* matrix, int blockBytes, const unsigned char* blockBits, unsigned short sectorsPerPage) const
{
    // Even, because the bits are read as 16-bit words.
    TESSOR_ASSERT(blockBytes % 2 == 0);
    const int pagesPerWord = 16 / sectorsPerPage;
    const unsigned pageMask = (1u << sectorsPerPage) - 1u;
    for (int i = 0; i < blockBytes; i += 2) {
        unsigned word = fieldAt<Le16>(blockBits + i);
        for (int page = 0; page < pagesPerWord; ++page) {
            parseSectBitmapOfPage(static_cast<unsigned short>(word & pageMask), matrix, sectorsPerPage);
            word >>= sectorsPerPage;
        }
    }
    // Maximal runs so far; every run also holds each shorter run inside it.
    const int s = sectorsPerPage;
    // Cell (r, j) is a run of j + 1 good sectors from sector r. Starts go from the highest down
    // and lengths upward, so the shorter cells a run adds to were already visited and nothing is
    // counted twice. With 4 sectors and only sector 3 bad, the run (0, 2) adds one to (0,0),
    // (1,0), (2,0), (0,1) and (1,1).
    for (int r = s - 2; r >= 0; --r) {
        for (int j = 1; j <= s - r - 1; ++j) {
            const int runs = matrix[r * s + j];
            if (runs == 0) {
                continue;
            }
            for (int i = 0; i < j; ++i) {
                for (int t = 0; t <= j - i; ++t) {
                    matrix[(r + t) * s + i] += runs;
                }
            }
        }
    }
}

void SectorBitmap::parseSectBitmapOfPage(unsigned short pageBits, int* matrix, int sectorsPerPage) const
{
    // Records each maximal run of good sectors by its start and its length less one: bits 0b0110
    // with 4 sectors give one-sector runs at sectors 0 and 3.
    int sector = 0;
    while (sector < sectorsPerPage) {
        if ((pageBits >> sector) & 1u) {
            ++sector;
            continue;
        }
        const int start = sector;
        while (sector < sectorsPerPage && ((pageBits >> sector) & 1u) == 0) {
            ++sector;
        }
        ++matrix[start * sectorsPerPage + (sector - start - 1)];
    }
}

DeviceResult SectorBitmap::setToMultiPlane(schema::UsbDevice* device)
{
    Sptr<schema::PlaneInfo> plane = device->getCurrentPlaneInfo();
    TESSOR_ASSERT(plane);
    // Groups are chips times interleaves per chip.
    return setToMultiPlane(plane->getPlanePerChip(), plane->getChipCounts() * plane->getInterleavePerChip());
}

DeviceResult SectorBitmap::setToMultiPlane(int planesPerChip, int groups)
{
    // The second buffer is made on first use, the size of the bitmap buffer.
    if (m_otherPlaneView.empty()) {
        m_otherPlaneView.resize(m_buffer.size());
    }
    // The folded bits go into whichever buffer is not the single-plane one: m_buffer when already
    // multi-plane, else the other buffer, which is then swapped in. A failure returns before
    // anything is written or swapped.
    std::vector<char>& multiPlane = m_multiPlaneView ? m_buffer : m_otherPlaneView;
    TESSOR_HAND_ON(singlePlane2MultiPlane(planesPerChip, groups, reinterpret_cast<unsigned char*>(multiPlane.data())));
    if (!m_multiPlaneView) {
        m_buffer.swap(m_otherPlaneView);
        m_multiPlaneView = true;
    }
    return DeviceResult::success();
}

void SectorBitmap::setToSinglePlane(schema::UsbDevice* /*device*/)
{
    // Swaps back only when the multi-plane view is current, so a second call changes nothing.
    if (m_multiPlaneView) {
        m_buffer.swap(m_otherPlaneView);
        m_multiPlaneView = false;
    }
}

const unsigned char* SectorBitmap::singlePlaneBits() const
{
    return reinterpret_cast<const unsigned char*>(m_multiPlaneView ? m_otherPlaneView.data() : m_buffer.data());
}

void SectorBitmap::convertAddress(
    schema::UsbDevice* device, Sptr<schema::BaseAddress> target, Sptr<schema::BaseAddress> source)
{
    Sptr<schema::PlaneInfo> plane = device->getCurrentPlaneInfo();
    TESSOR_ASSERT(plane);
    const int planes = plane->getTotalPlanes();
    Sptr<schema::ConfigInfo> settings = device->getConfigInfo();
    // Only block mode with more than one plane scales the block and page numbers by the plane
    // count; otherwise target is left as it was.
    if (settings && settings->checkBlockMode() && planes > 1) {
        target->setBlockNo(source->getBlockNo() * planes);
        target->setPageNo(source->getPageNo() * planes);
    }
}

// A multi-plane block is bad wherever any of the single-plane blocks it
// combines is bad.
DeviceResult SectorBitmap::singlePlane2MultiPlane(int planesPerChip, int groups, unsigned char* out) const
{
    TESSOR_HAND_ON(m_geometry.foldsInto(planesPerChip, groups, m_name));
    const int blocks = m_geometry.totalBlocks();
    const int spanBytes = getLength4BitmapOfBlock();
    const int groupBlocks = blocks / groups;
    const int multiBlocks = blocks / (planesPerChip * groups);
    const unsigned char* single = singlePlaneBits();
    // Everything past the folded blocks stays 0xFF, that is bad; the folded blocks start clear and
    // take the OR of their sources.
    std::memset(out, 0xFF, static_cast<size_t>(m_length));
    std::memset(out, 0x00, static_cast<size_t>(multiBlocks) * spanBytes);
    for (int m = 0; m < multiBlocks; ++m) {
        unsigned char* target = out + static_cast<int64_t>(m) * spanBytes;
        for (int k = 0; k < groups; ++k) {
            for (int i = 0; i < planesPerChip; ++i) {
                // Multi block m takes single blocks k * groupBlocks + m * planesPerChip + i: with
                // 1024 blocks, 2 groups and 2 planes, groupBlocks is 512 and multi block 3
                // combines blocks 6, 7, 518 and 519.
                const unsigned char* source =
                    single + static_cast<int64_t>(k * groupBlocks + m * planesPerChip + i) * spanBytes;
                for (int byte = 0; byte < spanBytes; ++byte) {
                    target[byte] |= source[byte];
                }
            }
        }
    }
    CPLOG(7, "totalPlanes = %d,planeCount = %d,interleaveCount=%d,pagePerBlk=%d,secPerPage=%d,totalBlks=%d",
        planesPerChip * groups, planesPerChip, groups, m_geometry.pagesPerBlock, m_geometry.sectorsPerPage, blocks);
    return DeviceResult::success();
}

}  // namespace Tessor::usb
