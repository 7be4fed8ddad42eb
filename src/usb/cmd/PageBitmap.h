// Which pages of the flash the device may use: one bit per page of every
// block, 1 = must not be used. Written to the flash with the system area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/CeilDivide.h"
#include "schema/base/Sptr.h"
#include "schema/data/BaseCmdData.h"
#include "usb/cmd/BitmapGeometry.h"

namespace Tessor::usb {

class BlockSet;
class SectorBitmap;

// The most blocks of block set 0 the stored bitmap may take.
constexpr int kPageBitmapMaxBlocks = 16;

class PageBitmap : public schema::BaseCmdData {
public:
    explicit PageBitmap(schema::UsbDevice* device);
    // A bitmap without a device, laid out by the given geometry.
    explicit PageBitmap(const BitmapGeometry& geometry);
    // The bitmap `bits` as read back from a flash of `pagesPerBlock` pages
    // a block, its length theirs.
    PageBitmap(int pagesPerBlock, const std::vector<unsigned char>& bits);
    ~PageBitmap() override = default;

    unsigned char* getBitmap() { return reinterpret_cast<unsigned char*>(m_buffer.data()); }
    const unsigned char* getBitmap() const { return reinterpret_cast<const unsigned char*>(m_buffer.data()); }

    void updatePageBitmapFromBlockSet(const Sptr<BlockSet>& set, int planes);
    // Frees the pages of the set's blocks whose sectors the set uses are
    // good; a block outside the bitmap, or one with fewer such pages than
    // the set gives every block, fails (DeviceCode::TOO_MANY_BAD_BLOCKS)
    // with the blocks before it marked.
    schema::DeviceResult addBlockSet(const Sptr<BlockSet>& set, const SectorBitmap& sectorBitmap);
    // Fails (DeviceCode::TOO_MANY_BAD_BLOCKS) when the set has no pages or
    // the bitmap needs more than kPageBitmapMaxBlocks blocks of it.
    schema::DeviceResult storeInBlockSet(const Sptr<BlockSet>& set);
    // Bytes of the bitmap of a flash of `geometry` laid out for `planes`
    // planes (block mode stores one plane's share).
    static int64_t lengthOf(const BitmapGeometry& geometry, int planes);
    // Blocks `length` bytes take in a block set of `pagesPerBlock` pages of
    // `sectorsPerPage` sectors; 0 when the set has no pages.
    static int blocksToStore(int64_t length, int sectorsPerPage, int pagesPerBlock);
    // The pages of `block` the page bitmap `bits` as read marks usable;
    // it marks none past its end, as the readers of its pages take it.
    static int64_t usablePages(const std::vector<unsigned char>& bits, int64_t block, int pagesPerBlock);
    // Marks the pages of a block usable (the blocks that hold this bitmap).
    void releaseBlock(int block);

    // The bits of `block`, getPageBitmapLengthOfBlock() bytes from there
    // (fewer where the bitmap ends before).
    const unsigned char* getPageBitmapOfBlock(int block) const
    {
        return getBitmap() + int64_t(block) * m_geometry.pagesPerBlock / 8;
    }
    int getPageBitmapLengthOfBlock() const { return ceilDivide(m_geometry.pagesPerBlock, 8); }
    std::optional<int> findFreePageInBlock(int block) const;
    // The n-th usable page (from 0) of the block, none when it has fewer.
    std::optional<int> findFreePage(int block, int n) const;
    int getLengthOfPage() const { return m_pagesNeeded; }
    int getLengthOfBlock() const { return m_blocksNeeded; }
    int getBlockSetCount() const { return m_blockSetCount; }
    const BitmapGeometry& getGeometry() const { return m_geometry; }

    schema::DeviceResult writeFlash(schema::UsbDevice* device) override;
    schema::DeviceResult validateFlash(schema::UsbDevice* device) override;
    int myInit() override;

private:
    bool holdsBlock(int block) const;
    // A success when the pages reserved on the flash match the pages
    // needed; a mismatch fails only when strict.
    schema::DeviceResult checkReservedPages(bool strict) const;

    BitmapGeometry m_geometry;
    int m_blockSetCount = 0;
    int m_blocksNeeded = 0;
    int m_pagesNeeded = 0;
    int m_sectorsPerStoredPage = 0;  // sectors per page of block set 0
};

}  // namespace Tessor::usb
