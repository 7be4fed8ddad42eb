/*
 * Checks that a PageBitmap starts with every page bit set and clears the pages of a block set's
 * blocks, only the real pages of a TLC block, or only pages whose sectors are good within the
 * set's run. It also checks how many blocks storing the bitmap in block set 0 needs, with a limit
 * of 16. The flag table tests copy the bits of listed blocks into one 512-byte table and show that
 * its size check depends on the current UsbConfiguration function.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "BitmapFixture.h"
#include "schema/base/UsbConfiguration.h"
#include "usb/cmd/BlockSet.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/cmd/PageBitmap.h"

namespace Tessor::usb::test {
namespace {

// Blocks go to positions 0, 1, ... in the order given, and pages and sectors come from the
// geometry because the set has no device.
Sptr<BlockSet> setOf(const BitmapGeometry& g, std::initializer_list<int> blocks)
{
    Sptr<BlockSet> set(new BlockSet("Blockset"));
    set->setPagesCountEveryBlock(g.pagesPerBlock);
    set->setSectorCount(g.sectorsPerPage);
    for (int block : blocks) {
        set->addBlock(set->getBlocksCount(), block);
    }
    return set;
}

// Counts set bits over the bitmap's whole length in bytes.
int64_t setBits(PageBitmap& bitmap)
{
    return BitRange::countSet(bitmap.getBitmap(), 0, int64_t(bitmap.getLength()) * 8);
}

TEST(PageBitmapBlocks, ReleasesExactlyTheBlocksOfTheSet)
{
    const BitmapGeometry g = geometry(1, 16, 64, 4);
    PageBitmap bitmap(g);
    // 16 blocks × 64 pages are 1024 bits, or 128 bytes, all set, so block 3 has no free page yet.
    EXPECT_EQ(bitmap.getLength(), 16 * 64 / 8);
    EXPECT_EQ(setBits(bitmap), 16 * 64);
    EXPECT_EQ(bitmap.findFreePageInBlock(3), std::nullopt);

    // The 64 bits of block 3 are bytes 24 to 31, which is why byte / 8 == 3 picks them.
    bitmap.updatePageBitmapFromBlockSet(setOf(g, {3}), 1);
    for (int byte = 0; byte < bitmap.getLength(); ++byte) {
        EXPECT_EQ(bitmap.getBitmap()[byte], byte / 8 == 3 ? 0x00 : 0xFF) << byte;
    }
    // With 2 as the second argument the length halves to 64 bytes, which is 8 blocks of 64 bits.
    // Only block 1 is clear; block 3's earlier release does not carry over, which leaves 7 × 64
    // bits set.
    bitmap.updatePageBitmapFromBlockSet(setOf(g, {1}), 2);
    EXPECT_EQ(bitmap.getLength(), 16 * 64 / 8 / 2);
    EXPECT_EQ(setBits(bitmap), 7 * 64);
}

TEST(PageBitmapBlocks, TlcBlockReleasesOnlyItsRealPages)
{
    const BitmapGeometry g = tlcGeometry(1, 8, 6, 128, 94, 16);
    PageBitmap bitmap(g);
    // Only the first 94 of block 2's 128 bit positions are cleared; the other 34 stay set.
    bitmap.updatePageBitmapFromBlockSet(setOf(g, {2}), 1);
    EXPECT_EQ(bitmap.findFreePage(2, 93), std::optional<int>(93));
    EXPECT_EQ(bitmap.findFreePage(2, 94), std::nullopt);
    EXPECT_EQ(BitRange::countSet(bitmap.getBitmap(), 2 * 128, 128), 128 - 94);
    EXPECT_EQ(BitRange::countSet(bitmap.getBitmap(), 2 * 128 + 88, 6), 0);
}

TEST(PageBitmapBlocks, SetTakesPagesWhoseSectorRunIsGoodUpToItsPageCount)
{
    const BitmapGeometry g = geometry(1, 4, 64, 4);
    SectorBitmap sectors(g, "SectorBitmap");
    // Page 5 has a bad sector inside the set's run and page 6 has one only outside it.
    markBad(sectors, 1, 5, 2);       // in the set's sectors 1..2
    markBad(sectors, 1, 6, 3);       // outside them
    Sptr<BlockSet> set = setOf(g, {1});
    set->setStartSector(1);
    set->setSectorCount(2);

    set->setPagesCountEveryBlock(60);
    PageBitmap first(g);
    EXPECT_TRUE(first.addBlockSet(set, sectors).ok());
    // The second argument of findFreePage counts clear pages. With page 5 skipped, index 5 is page
    // 6 and index 59 is page 60.
    EXPECT_EQ(first.findFreePage(1, 5), std::optional<int>(6));    // page 5 skipped, page 6 kept
    EXPECT_EQ(first.findFreePage(1, 59), std::optional<int>(60));  // 60 pages taken ...
    EXPECT_EQ(first.findFreePage(1, 60), std::nullopt);            // ... and no more

    set->setPagesCountEveryBlock(64);                   // only 63 pages qualify
    PageBitmap second(g);
    // Asking for more pages than qualify fails, but the set is still counted.
    EXPECT_EQ(second.addBlockSet(set, sectors).code(), 0x8021);
    EXPECT_EQ(second.getBlockSetCount(), 1);
}

TEST(PageBitmapStore, SixteenBlocksOfBlockSetZeroAreTheLimit)
{
    struct Case {
        int blocksPerChip;
        int code;
        int blocksNeeded;
    } cases[] = {{1024, 0, 16}, {1032, 0x8021, 17}};
    for (const Case& c : cases) {
        const BitmapGeometry g = geometry(1, c.blocksPerChip, 64, 4);
        PageBitmap bitmap(g);
        Sptr<BlockSet> set = setOf(g, {0});
        set->setSectorCount(1);
        set->setPagesCountEveryBlock(1);
        EXPECT_EQ(bitmap.storeInBlockSet(set).code(), c.code);
        EXPECT_EQ(bitmap.getLengthOfBlock(), c.blocksNeeded);
        EXPECT_EQ(bitmap.getLengthOfPage(), c.blocksNeeded);
    }
}

// A page bitmap stored in `blocks` blocks of block set 0.
Sptr<PageBitmap> storedIn(const BitmapGeometry& g, int blocks)
{
    Sptr<PageBitmap> bitmap(new PageBitmap(g));
    Sptr<BlockSet> set = setOf(g, {0});
    set->setSectorCount(1);
    set->setPagesCountEveryBlock(1);
    (void)bitmap->storeInBlockSet(set);  // the counts it sets are what is looked at
    EXPECT_EQ(bitmap->getLengthOfBlock(), blocks);
    return bitmap;
}

class FlagTable : public ::testing::Test {
protected:
    // The flag table's size rule holds only in the factory function (see the last test), so each
    // test starts there.
    void SetUp() override
    {
        schema::UsbConfiguration::instance("");
        schema::UsbConfiguration::instance()->setCurrentFunction(schema::FUNCTION_FACTORY);
    }
};

TEST_F(FlagTable, RepeatsTheBitsOfTheBlocksThatHoldThePageBitmap)
{
    const BitmapGeometry g = geometry(1, 192, 64, 4);
    // 192 × 64 bits are 1536 bytes, three sectors, so three blocks.
    Sptr<PageBitmap> pages = storedIn(g, 3);
    pages->updatePageBitmapFromBlockSet(setOf(g, {5, 7}), 1);
    // Page 9 of block 5 is set again, so its bit shows up in each copy of block 5.
    BitRange::set(pages->getBitmap(), 5 * 64 + 9);
    FlagPageBitmap table(pages);
    EXPECT_EQ(table.getLength(), 512);
    EXPECT_EQ(table.getBitmap()[0], 0xFF);

    // consecutive pages in one block count once; a block met again is copied again
    ASSERT_TRUE(table.rebuild({5, 5, 9, 5}).ok());
    // At 64 pages a block, each copy is 8 bytes. The list 5, 5, 9, 5 gives block 5 at bytes 0 to
    // 7, block 9 at 8 to 15 and block 5 at 16 to 23. Page 9 is bit 1 of the second byte, hence
    // 0x02.
    EXPECT_EQ(table.getBitmap()[1], 0x02);
    for (int i = 8; i < 16; ++i) {
        EXPECT_EQ(table.getBitmap()[i], 0xFF) << i;
    }
    EXPECT_EQ(table.getBitmap()[17], 0x02);
    for (int i = 24; i < 512; ++i) {
        ASSERT_EQ(table.getBitmap()[i], 0) << i;
    }
}

// A page bitmap as read back ends where its bytes end: a block's bits start
// at byte block x pages per block / 8, and the flag table takes none past
// the end.
TEST_F(FlagTable, TakesNoBitsPastTheEndOfABitmapReadBack)
{
    std::vector<unsigned char> bits(20);
    for (size_t i = 0; i < bits.size(); ++i) {
        bits[i] = static_cast<unsigned char>(i + 1);
    }
    // At 64 pages a block, block 2 starts at byte 16; at 12 pages, block 3 starts at 36 / 8,
    // rounded down to 4.
    const PageBitmap read(64, bits);
    EXPECT_EQ(read.getLength(), 20);
    EXPECT_EQ(read.getPageBitmapOfBlock(2), read.getBitmap() + 16);
    const PageBitmap twelve(12, bits);
    EXPECT_EQ(twelve.getPageBitmapOfBlock(3), twelve.getBitmap() + 4);
    // Block 1 gives bytes 8 to 15 and block 2 bytes 16 to 19, holding the values 9 to 20. The four
    // bytes block 2 would need past the end stay zero.
    const std::optional<std::vector<unsigned char>> image = FlagPageBitmap::imageOf(read, {1, 2});
    ASSERT_TRUE(image);
    const std::vector<unsigned char> expected = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(image->begin(), image->begin() + 16), expected);
}

TEST_F(FlagTable, PageBitmapBlocksMustFitOneSector)
{
    // 256 pages per block: 16 blocks of 32 bytes fill the sector exactly.
    FlagPageBitmap exact(storedIn(geometry(1, 256, 256, 1), 16));
    // 256 blocks × 256 pages fill 16 sectors. Each block's 256 bits are 32 bytes, and 16 × 32 =
    // 512.
    EXPECT_EQ(exact.getLength(), 512);
    EXPECT_TRUE(exact.rebuild({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}).ok());
    // A seventeenth block would run past the sector's end, so rebuild fails.
    EXPECT_EQ(exact.rebuild({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}).code(), 0x8011);

    // the block sets refuse such a flash before a table is made for it
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // At 512 pages a block each block takes 64 bytes, and 16 blocks need 1024. In the factory
    // function this ends the process with exit code 2.
    EXPECT_EXIT(FlagPageBitmap(storedIn(geometry(1, 128, 512, 1), 16)), testing::ExitedWithCode(2), "Assert false");
    // outside the factory function the table is one sector whatever it holds
    schema::UsbConfiguration::instance()->setCurrentFunction(schema::FUNCTION_USER);
    FlagPageBitmap user(storedIn(geometry(1, 128, 512, 1), 16));
    EXPECT_EQ(user.getLength(), 512);
}

}  // namespace
}  // namespace Tessor::usb::test
