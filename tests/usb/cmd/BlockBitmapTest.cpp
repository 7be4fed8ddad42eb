/*
 * Unit tests of BlockBitmap over SectorBitmaps built from plain geometries with the shared fixture
 * helpers. They cover how a bad sector makes a block bad at each scan priority, and how TLC chips'
 * absent blocks are marked. They also cover how blocks are allocated and marked used, how good
 * blocks are loaded into block sets, and how the bitmap folds between single- and multi-plane
 * layouts. The two blocksOf helpers reduce a BlockSet, or the children of a BaseAddress, to a list
 * of block numbers to compare.
 */
#include <gtest/gtest.h>

#include <optional>

#include "BitmapFixture.h"
#include "support/LogCapture.h"
#include "usb/cmd/BlockBitmap.h"
#include "usb/cmd/BlockSet.h"
#include "schema/data/BaseAddress.h"

namespace Tessor::usb::test {
namespace {

// Dereferences the block number of every index below the set's count.
std::vector<int> blocksOf(const BlockSet& set)
{
    std::vector<int> blocks;
    for (int i = 0; i < set.getBlocksCount(); ++i) {
        blocks.push_back(*set.getBlockNo(i));
    }
    return blocks;
}

// Reads only the children of the address, not the address itself; a null address gives an empty
// list.
std::vector<int> blocksOf(const Sptr<schema::BaseAddress>& addresses)
{
    std::vector<int> blocks;
    for (int i = 0; addresses && i < addresses->getCount(); ++i) {
        Sptr<schema::BaseAddress> block = addresses->getData(i);
        blocks.push_back(block->getBlockNo());
    }
    return blocks;
}

// The bad sector is the last sector of the given page of block 5. At priorities 0 to 2 it makes
// the block bad on any page, at priority 3 only on page 0. The first free block stays 0 in every
// case.
TEST(BlockBitmapJudge, OneBadSectorMakesABadBlockUnlessPriority3LooksOnlyAtPageZero)
{
    struct Case {
        int priority;
        int page;
        bool bad;
    } cases[] = {{0, 9, true}, {1, 0, true}, {2, 63, true}, {3, 0, true}, {3, 1, false}};
    for (int sectors : {4, 8, 16}) {
        for (const Case& c : cases) {
            SectorBitmap bitmap(geometry(1, 8, 64, sectors), "SectorBitmap");
            markBad(bitmap, 5, c.page, sectors - 1);
            Sptr<BlockBitmap> blocks = bitmap.getBlockBitmap();
            blocks->judgeBlocks(c.priority);
            EXPECT_EQ(blocks->isBad(5), c.bad) << "S " << sectors << " priority " << c.priority;
            EXPECT_EQ(blocks->getValideBlocks(), c.bad ? 7 : 8);
            EXPECT_EQ(blocks->findFirstFreeBlock(), std::optional<int>(0));
        }
    }
}

// With all 8 blocks bad there is no free block and the valid count is 0.
TEST(BlockBitmapJudge, AllBadFlashHasNoFreeBlock)
{
    SectorBitmap bitmap(geometry(1, 8, 64, 4), "SectorBitmap");
    for (int block = 0; block < 8; ++block) {
        bitmap.setAsBad(block);
    }
    bitmap.getBlockBitmap()->judgeBlocks(0);
    EXPECT_EQ(bitmap.getBlockBitmap()->findFirstFreeBlock(), std::nullopt);
    EXPECT_EQ(bitmap.getBlockBitmap()->getValideBlocks(), 0);
}

struct TlcCase {
    int chips;
    int blocksPerChip;
    int realBlocks;
};

class BlockBitmapTlc : public ::testing::TestWithParam<TlcCase> {};

// A bad sector on page 93, the last real page of 94, makes its block bad. One on page 94, past the
// real pages, is ignored. For {3, 32, 27}, blocks 27..31 of each chip are marked absent, and the
// valid count is 96-1 = 95.
TEST_P(BlockBitmapTlc, MarksExactlyTheAbsentBlocksOfEveryChip)
{
    const TlcCase c = GetParam();
    SectorBitmap bitmap(tlcGeometry(c.chips, c.blocksPerChip, c.realBlocks, 128, 94, 16), "SectorBitmap");
    const int lastChipFirst = (c.chips - 1) * c.blocksPerChip;
    markBad(bitmap, lastChipFirst + 1, 93, 0);   // a real block of the last chip
    markBad(bitmap, lastChipFirst + 2, 94, 0);   // a page the flash does not have
    Sptr<BlockBitmap> blocks = bitmap.getBlockBitmap();
    blocks->judgeTlcBlocks(0);
    for (int chip = 0; chip < c.chips; ++chip) {
        for (int block = 0; block < c.blocksPerChip; ++block) {
            const int g = chip * c.blocksPerChip + block;
            const bool expected = block >= c.realBlocks || g == lastChipFirst + 1;
            ASSERT_EQ(blocks->isBad(g), expected) << "chip " << chip << " block " << block;
        }
    }
    // absent blocks are not counted as bad
    EXPECT_EQ(blocks->getValideBlocks(), c.chips * c.blocksPerChip - 1);
}

INSTANTIATE_TEST_SUITE_P(Geometries, BlockBitmapTlc,
    ::testing::Values(TlcCase{1, 4096, 4000}, TlcCase{2, 64, 61}, TlcCase{3, 32, 27}));

// With blocks 4 and 21..31 bad, the first eleven good blocks are 0..3 and 5..11, so allocation
// starts at block 12. Each allocated block is then bad in every sector: 16 pages * 4 sectors = 64.
// Asking for 0 still yields one block, 15.
TEST(BlockBitmapAllocate, PhotoFrameBlocksComePastTheFirstElevenGoodBlocks)
{
    SectorBitmap bitmap(geometry(1, 32, 16, 4), "SectorBitmap");
    for (int block = 21; block < 32; ++block) {
        bitmap.setAsBad(block);
    }
    bitmap.setAsBad(4);
    Sptr<BlockBitmap> blocks = bitmap.getBlockBitmap();
    blocks->judgeBlocks(0);
    EXPECT_EQ(blocksOf(blocks->allocateBlockAddresses(3)), (std::vector<int>{12, 13, 14}));
    EXPECT_TRUE(blocks->isBad(13));
    EXPECT_EQ(badInBlock(bitmap, 13), 16 * 4);
    EXPECT_EQ(blocksOf(blocks->allocateBlockAddresses(0)), (std::vector<int>{15}));
    // 16..20 left: asking for more fails, the blocks taken stay taken
    EXPECT_FALSE(blocks->allocateBlockAddresses(6));
    EXPECT_TRUE(blocks->isBad(20));
}

// Sectors 0 and 1 of page 0 are bad, so the own place is sector 2 of page 0. The whole block is
// then marked bad, 64 sectors, so a second allocation of block 2 fails.
TEST(BlockBitmapAllocate, OwnPlaceIsTheFirstGoodSectorOfTheBlock)
{
    SectorBitmap bitmap(geometry(1, 8, 16, 4), "SectorBitmap");
    markBad(bitmap, 2, 0, 0);
    markBad(bitmap, 2, 0, 1);
    Sptr<BlockBitmap> blocks = bitmap.getBlockBitmap();
    Sptr<schema::BaseAddress> own = blocks->allocateAddresses(2);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->getPhyAddress(), sectorOf(bitmap, 2, 0, 2));
    EXPECT_EQ(blocks->getAddress()->getPhyAddress(), own->getPhyAddress());
    EXPECT_TRUE(blocks->isBad(2));
    EXPECT_EQ(badInBlock(bitmap, 2), 64);
    EXPECT_FALSE(blocks->allocateAddresses(2));
}

// Block 3 goes bad through one sector. The single-plane set gets the other 7 blocks. With 2 planes
// the pairs are (0,1), (2,3), (4,5), (6,7), so multi-plane block 1 is dropped and pages per block
// double to 128.
TEST(BlockBitmapSets, LoadsGoodBlocksInEachPlaneArrangement)
{
    SectorBitmap bitmap(geometry(1, 8, 64, 4), "SectorBitmap");
    markBad(bitmap, 3, 10, 1);
    Sptr<BlockBitmap> blocks = bitmap.getBlockBitmap();
    blocks->judgeBlocks(0);

    Sptr<BlockSet> single(new BlockSet("Blockset"));
    {
        test_support::LogCapture log(Tessor::schema::LOG_DSTK);
        blocks->addIntoBlockSet(single);
        EXPECT_NE(log.text().find("add block NO = 4"), std::string::npos) << log.text();
    }
    EXPECT_EQ(blocksOf(*single), (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));
    EXPECT_EQ(single->getValidateBlockCount(), 7);
    EXPECT_EQ(single->getPagesCountEveryBlock(), 64);
    EXPECT_EQ(single->getSectorCount(), 4);

    Sptr<BlockSet> multi(new BlockSet("Blockset"));
    ASSERT_TRUE(blocks->addIntoBlockSetInMultiPlaneMode(multi, 2, 1).ok());
    EXPECT_EQ(blocksOf(*multi), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(multi->getPagesCountEveryBlock(), 128);

    // back from the folded form: both planes of multi-plane block 1 are bad
    ASSERT_TRUE(blocks->addIntoBlockSetInSinglePlaneMode(multi, 2, 1).ok());
    // Expanding back drops both blocks 2 and 3 of multi-plane block 1, leaving 6 blocks of 64
    // pages.
    EXPECT_EQ(blocksOf(*multi), (std::vector<int>{0, 1, 4, 5, 6, 7}));
    EXPECT_EQ(multi->getValidateBlockCount(), 6);
    EXPECT_EQ(multi->getPagesCountEveryBlock(), 64);
}

TEST(BlockBitmapPlanes, FoldsGroupsAndExpandsToEveryGroup)
{
    // 2 planes, 2 groups of 8 blocks: multi-plane block j combines blocks
    // 2j, 2j+1, 8+2j, 8+2j+1.
    SectorBitmap bitmap(geometry(2, 8, 16, 4), "SectorBitmap");
    bitmap.setAsBad(11);
    Sptr<BlockBitmap> blocks = bitmap.getBlockBitmap();
    blocks->judgeBlocks(0);
    std::vector<unsigned char> folded(static_cast<size_t>(blocks->getLength()));
    ASSERT_TRUE(blocks->singlePlane2MultiPlane(2, 2, folded.data()).ok());
    // 0xF2 sets bit 1, because block 11 = 8+2*1+1 belongs to multi-plane block 1, and bits 4..7,
    // because only 4 multi-plane blocks exist.
    EXPECT_EQ(folded[0], 0xF2);  // block 1 bad, blocks past the fourth do not exist

    Sptr<BlockSet> set(new BlockSet("Blockset"));
    ASSERT_TRUE(blocks->addIntoBlockSetInMultiPlaneMode(set, 2, 2).ok());
    EXPECT_EQ(blocksOf(*set), (std::vector<int>{0, 2, 3}));
    std::vector<unsigned char> expanded(static_cast<size_t>(blocks->getLength()));
    ASSERT_TRUE(blocks->MultiPlane2singlePlane(2, 2, expanded.data()).ok());
    // 0x0C sets bits 2 and 3 in each group's byte: blocks 2, 3, 10 and 11, every block making up
    // multi-plane block 1.
    EXPECT_EQ(expanded[0], 0x0C);
    EXPECT_EQ(expanded[1], 0x0C);
}

}  // namespace
}  // namespace Tessor::usb::test
