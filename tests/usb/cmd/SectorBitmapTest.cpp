/*
 * Exercises SectorBitmap, which keeps one bit per flash sector, through merging, file reading,
 * geometry checks, clean-up, span lists and plane views. Each test builds a bitmap from a geometry
 * and marks sectors with the fixture helpers or with updateBitmap. It then reads the result back
 * through isBad, badInBlock or the derived block bitmap. The clean-up rules run as a parameterised
 * suite in which every case marks sectors first and is checked only after cleanUp at its priority.
 * Span lists are read only after setupList has built them from the marked bitmap.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BitmapFixture.h"
#include "platform/taval/Taval.h"
#include "schema/data/BaseAddress.h"
#include "schema/data/DiskInfo.h"
#include "usb/cmd/BlockBitmap.h"

namespace Tessor::usb::test {
namespace {

TEST(SectorBitmapMerge, StaysInsideTheBitmapAndOnlyAddsBadSectors)
{
    // 8 blocks of 64 pages with 8 sectors each give 4096 sectors, one bit each, so 512 bytes.
    SectorBitmap bitmap(geometry(1, 8, 64, 8), "SectorBitmap");
    const int length = bitmap.getLength();
    ASSERT_EQ(length, 8 * 64);
    std::vector<unsigned char> failing(static_cast<size_t>(length), 0);
    failing[0] = 0x81;
    failing[length - 3] = 0x10;

    // Start sector 16 is byte 2, so length-2 bytes end exactly on the last byte: failing[0] lands
    // on byte 2 and failing[length-3] on byte length-1.
    EXPECT_TRUE(bitmap.updateBitmap(failing.data(), length - 2, 16).ok());
    std::vector<unsigned char> once(bitmap.getBitmap(), bitmap.getBitmap() + length);
    EXPECT_EQ(once[2], 0x81);
    EXPECT_EQ(once[length - 1], 0x10);
    // Merging the same bits a second time changes nothing, because a merge only sets bits.
    EXPECT_TRUE(bitmap.updateBitmap(failing.data(), length - 2, 16).ok());
    EXPECT_EQ(0, std::memcmp(once.data(), bitmap.getBitmap(), static_cast<size_t>(length)));

    // One byte more would run past the end, and a negative start is refused; both calls are
    // rejected whole and leave the bitmap as it was.
    EXPECT_EQ(bitmap.updateBitmap(failing.data(), length - 1, 16).code(), 0x8001);
    EXPECT_EQ(bitmap.updateBitmap(failing.data(), 1, -8).code(), 0x8001);
    EXPECT_EQ(0, std::memcmp(once.data(), bitmap.getBitmap(), static_cast<size_t>(length)));

    // A start inside a byte still lands on that byte.
    const unsigned char one = 0x40;
    // Sector 12 divided by 8 sectors per byte is byte 1.
    EXPECT_TRUE(bitmap.updateBitmap(&one, 1, 12).ok());
    EXPECT_EQ(bitmap.getBitmap()[1], 0x40);
}

TEST(SectorBitmapMerge, PageResultsReplaceTheBitsOfTheListedPages)
{
    // With 4 sectors per page, each page result is one nibble.
    SectorBitmap bitmap(geometry(1, 8, 16, 4), "SectorBitmap");
    Sptr<schema::DiskInfo> disk(new schema::DiskInfo(1, 8, 16, 4));
    Sptr<schema::BaseAddress> pages(new schema::BaseAddress(disk, 0));
    for (int block : {2, 5, 7}) {
        // Each listed address is page 3, sector 0 of its block, in the order the nibbles are
        // consumed.
        pages->addData(Sptr<schema::BaseAddress>(new schema::BaseAddress(disk, int(sectorOf(bitmap, block, 3, 0)))));
    }
    // Block 5 starts with all 64 sectors bad, so a clean result visibly clears its listed page.
    bitmap.setAsBad(5);
    // one word: page results 0x2 (block 2), 0x0 (block 5), 0xF (block 7), then no fourth address
    const unsigned char results[] = {0x02 | 0x00, 0x0F | 0x90};
    // Nibbles are taken low first. 0x2 marks sector 1 of block 2's page 3, 0x0 clears block 5's
    // page 3 and 0xF marks all of block 7's page 3. The high nibble 0x9 has no address and is
    // ignored.
    bitmap.updateBitmap(results, 2, pages);
    EXPECT_TRUE(isBad(bitmap, 2, 3, 1));
    EXPECT_FALSE(isBad(bitmap, 2, 3, 0));
    EXPECT_EQ(badInBlock(bitmap, 5), 16 * 4 - 4);   // a good result clears what was bad
    EXPECT_EQ(badInBlock(bitmap, 7), 4);
}

TEST(SectorBitmapFile, ReadsWhatTheFileHoldsAndJudgesTheBlocks)
{
    const std::string path = ::testing::TempDir() + "/sector_bitmap_file";
    std::vector<unsigned char> saved(8, 0);
    saved[4] = 0x01;   // sector 32: block 1 with 8 sectors per page and 4 pages per block
    // The file holds 8 bytes, fewer than the 32 bytes this bitmap spans, and is still accepted.
    ASSERT_EQ(usbWriteFile(path.c_str(), saved.data(), int(saved.size()), 0), int(saved.size()));
    // 4 pages of 8 sectors make 32 sectors per block, so sector 32 is block 1, page 0, sector 0.
    SectorBitmap bitmap(geometry(1, 8, 4, 8), "SectorBitmap");
    EXPECT_TRUE(bitmap.readOutDataFromFile(path).ok());
    EXPECT_TRUE(isBad(bitmap, 1, 0, 0));
    // Reading also rebuilds the block bitmap: block 1 is judged bad, leaving 7 of the 8 blocks
    // valid.
    EXPECT_TRUE(bitmap.getBlockBitmap()->isBad(1));
    EXPECT_EQ(bitmap.getBlockBitmap()->getValideBlocks(), 7);
    // A missing file returns an error code rather than an empty bitmap.
    EXPECT_EQ(bitmap.readOutDataFromFile(path + ".missing").code(), 0x8008);
}

TEST(SectorBitmapGeometry, FlashTheBitmapsCannotDescribeFailsOnlyThatDevice)
{
    const BitmapGeometry cases[] = {
        geometry(1, 8, 64, 32),        // more than 16 sectors per page
        geometry(1, 8, 64, 3),         // pages not a divisor of a 16-bit word
        geometry(4, 4096, 256, 16),    // more sectors than the image can hold
        geometry(0, 8, 64, 4),
    };
    for (const BitmapGeometry& g : cases) {
        // canMap is static and judges the geometry alone; every case here fails with the same code
        // and a cause naming its chip count.
        const schema::DeviceResult mapped = SectorBitmap::canMap(g, "UDISK-0");
        EXPECT_EQ(mapped.code(), 0x8026) << "S=" << g.sectorsPerPage << " chips=" << g.chips;
        EXPECT_NE(mapped.cause().find("the sector bitmap cannot map a flash of " + std::to_string(g.chips) + " chips"),
                  std::string::npos)
            << mapped.cause();
    }
    // The largest flash the image holds is still mapped.
    EXPECT_TRUE(SectorBitmap::canMap(geometry(1, 15744, 256, 16), "UDISK-0").ok());
    // Building the largest accepted geometry keeps its L2 index within 123 sectors.
    SectorBitmap largest(geometry(1, 15744, 256, 16), "SectorBitmap");
    EXPECT_LE(largest.getL2SectorCount(), 123);
}

TEST(SectorBitmapGeometry, ImageSizesFollowTheBitmapLength)
{
    // 128 bitmap sectors take one L2 sector; one more needs a second.
    SectorBitmap exact(geometry(1, 1024, 64, 8), "SectorBitmap");
    // 1024 × 64 × 8 bits are 65536 bytes, or 128 sectors of 512 bytes, which fit one L2 sector;
    // the image count is those 128 plus that L2 sector plus one more.
    EXPECT_EQ(exact.getL2SectorCount(), 1);
    EXPECT_EQ(exact.getImageSectorCount(), 130);
    SectorBitmap bigger(geometry(1, 1032, 64, 8), "SectorBitmap");
    // 1032 blocks need 66048 bytes, which is 129 sectors, so a second L2 sector is needed.
    EXPECT_EQ(bigger.getL2SectorCount(), 2);
}

// One clean-up case. scan marks a fresh bitmap, cleanUp runs at priority, and check asserts on the
// outcome.
struct UpdateCase {
    const char* name;
    BitmapGeometry geometry;
    int priority;
    std::function<void(SectorBitmap&)> scan;
    std::function<void(const SectorBitmap&)> check;
};

// Marks the first count sectors of a block in page order. With 8 sectors per page, 922 fills pages
// 0 to 114 and sectors 0 and 1 of page 115.
void badSectors(SectorBitmap& b, int block, int count)
{
    const int perPage = b.getGeometry().sectorsPerPage;
    for (int i = 0; i < count; ++i) {
        markBad(b, block, i / perPage, i % perPage);
    }
}

// The ninety-percent cases use this: 90% of 1024 is 921.6, so 922 bad sectors fill the block and
// 921 do not.
const BitmapGeometry kMlc8 = geometry(1, 8, 128, 8);      // P*S = 1024
const BitmapGeometry kMlc4 = geometry(1, 8, 64, 4);
const BitmapGeometry kMlc16 = geometry(1, 8, 64, 16);
const BitmapGeometry kTlc256 = tlcGeometry(1, 8, 6, 256, 192, 16);
const BitmapGeometry kTlc128 = tlcGeometry(1, 8, 6, 128, 94, 8);

const UpdateCase kUpdateCases[] = {
    {"FirstPageBadCondemnsDataPages", kMlc8, 3, [](SectorBitmap& b) { markBad(b, 2, 0, 5); },
        [](const SectorBitmap& b) {
            // A bad sector on page 0 at priority 3 makes all of the block's sectors bad and
            // condemns the block.
            EXPECT_EQ(badInBlock(b, 2), 128 * 8);
            EXPECT_TRUE(b.getBlockBitmap()->isBad(2));
        }},
    {"CleanFirstPageClearsLaterFindings", kMlc8, 3, [](SectorBitmap& b) { markBad(b, 2, 40, 1); },
        [](const SectorBitmap& b) {
            // With page 0 clean, priority 3 drops the finding on page 40, and the block stays
            // good.
            EXPECT_EQ(badInBlock(b, 2), 0);
            EXPECT_FALSE(b.getBlockBitmap()->isBad(2));
        }},
    {"NinetyPercentRule922IsWholeBlock", kMlc8, 0, [](SectorBitmap& b) { badSectors(b, 1, 922); },
        [](const SectorBitmap& b) { EXPECT_EQ(badInBlock(b, 1), 1024); }},
    {"NinetyPercentRule921StaysAsFound", kMlc8, 0, [](SectorBitmap& b) { badSectors(b, 1, 921); },
        [](const SectorBitmap& b) {
            // Below the ninety-percent line the sectors stay as found, yet the block is still
            // judged bad.
            EXPECT_EQ(badInBlock(b, 1), 921);
            EXPECT_TRUE(b.getBlockBitmap()->isBad(1));
        }},
    {"NinetyPercentRuleNotAtPriority3", kMlc8, 3, [](SectorBitmap& b) { badSectors(b, 1, 1000); },
        [](const SectorBitmap& b) { EXPECT_EQ(badInBlock(b, 1), 128 * 8); }},
    {"Priority2WidensEightSectorPage", kMlc8, 2, [](SectorBitmap& b) { markBad(b, 3, 7, 2); },
        [](const SectorBitmap& b) {
            // At priority 2 a single bad sector widens to its whole 8-sector page.
            EXPECT_EQ(badInBlock(b, 3), 8);
            EXPECT_TRUE(isBad(b, 3, 7, 0));
            EXPECT_TRUE(isBad(b, 3, 7, 7));
        }},
    {"Priority2WidensFourSectorPage", kMlc4, 2, [](SectorBitmap& b) { markBad(b, 3, 9, 3); },
        [](const SectorBitmap& b) {
            // Only page 9 widens; page 8 beside it keeps its sectors good.
            EXPECT_EQ(badInBlock(b, 3), 4);
            EXPECT_TRUE(isBad(b, 3, 9, 0));
            EXPECT_FALSE(isBad(b, 3, 8, 3));
        }},
    {"Priority2LeavesSixteenSectorPage", kMlc16, 2, [](SectorBitmap& b) { markBad(b, 3, 9, 3); },
        [](const SectorBitmap& b) { EXPECT_EQ(badInBlock(b, 3), 1); }},
    {"Priority1DoesNotWiden", kMlc8, 1, [](SectorBitmap& b) { markBad(b, 3, 7, 2); },
        [](const SectorBitmap& b) { EXPECT_EQ(badInBlock(b, 3), 1); }},
    {"ImplausibleWideningIsDropped", kMlc8, 2,
        [](SectorBitmap& b) {
            // one bad sector in every page: widening would call the whole flash bad
            for (int block = 0; block < 8; ++block) {
                for (int page = 0; page < 128; ++page) {
                    // Every page gets exactly one bad sector, cycling through sectors 0 to 7.
                    markBad(b, block, page, page % 8);
                }
            }
        },
        [](const SectorBitmap& b) {
            // Widening is dropped, so block 0 keeps just its 128 single bad sectors, one per page.
            EXPECT_EQ(badInBlock(b, 0), 128);
            EXPECT_FALSE(isBad(b, 0, 0, 1));
        }},
    {"TlcMarksPagesPastDataPages", kTlc256, 0, [](SectorBitmap&) {},
        [](const SectorBitmap& b) {
            // Page 191 is the last data page and stays good; from page 192 on, cleanUp marks every
            // sector bad.
            EXPECT_FALSE(isBad(b, 0, 191, 15));
            EXPECT_TRUE(isBad(b, 0, 192, 0));
            // Block 4 gets only the 64 pages past the data pages, 64 × 16 sectors, and its block
            // stays good.
            EXPECT_EQ(badInBlock(b, 4), 64 * 16);
            EXPECT_EQ(b.getBlockBitmap()->isBad(4), false);
            EXPECT_TRUE(b.getBlockBitmap()->isBad(6));  // absent block
        }},
    {"TlcBadDataSectorCondemnsBlock", kTlc256, 0, [](SectorBitmap& b) { markBad(b, 1, 100, 3); },
        [](const SectorBitmap& b) {
            // One bad data sector condemns all 256 × 16 sectors and the block, while block 2 is
            // left alone.
            EXPECT_EQ(badInBlock(b, 1), 256 * 16);
            EXPECT_TRUE(b.getBlockBitmap()->isBad(1));
            EXPECT_FALSE(b.getBlockBitmap()->isBad(2));
        }},
    {"TlcEightSectorPagesStayInsideTheSpan", kTlc128, 0, [](SectorBitmap&) {},
        [](const SectorBitmap& b) {
            // 128 − 94 = 34 pages of 8 sectors, 272 sectors, are marked in every block, block 7
            // included.
            EXPECT_FALSE(isBad(b, 0, 93, 7));
            EXPECT_TRUE(isBad(b, 0, 94, 0));
            EXPECT_EQ(badInBlock(b, 0), (128 - 94) * 8);
            EXPECT_EQ(badInBlock(b, 7), (128 - 94) * 8);
        }},
    {"TlcMostlyBadFlashIsLeftAsFound", kTlc256, 0,
        [](SectorBitmap& b) {
            for (int block = 0; block < 7; ++block) {
                // 256 × 16 × 8 / 10 = 3276 sectors, 80% of each of blocks 0 to 6, are marked bad.
                badSectors(b, block, 256 * 16 * 8 / 10);
            }
        },
        [](const SectorBitmap& b) {
            // the page rule would call too much bad, so it is left out
            EXPECT_EQ(badInBlock(b, 7), 0);
        }},
};

class SectorBitmapUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(SectorBitmapUpdate, CleansUpByPriorityPageSizeAndFlashType)
{
    // Each run builds its own bitmap, so cases share no state; scan must precede cleanUp and check
    // must follow it.
    const UpdateCase& c = GetParam();
    SectorBitmap bitmap(c.geometry, "SectorBitmap");
    c.scan(bitmap);
    bitmap.cleanUp(c.priority);
    c.check(bitmap);
}

// Names each instance after its case, so case names must be unique and valid test names.
INSTANTIATE_TEST_SUITE_P(Rules, SectorBitmapUpdate, ::testing::ValuesIn(kUpdateCases),
    [](const ::testing::TestParamInfo<UpdateCase>& test) { return std::string(test.param.name); });

TEST(SectorBitmapLists, SpansInsideTheGoodSectorsListTheBlock)
{
    // 4 blocks of 16 pages with 8 sectors each; block 2 gets sectors 4 to 7 bad on every page.
    SectorBitmap bitmap(geometry(1, 4, 16, 8), "SectorBitmap");
    for (int page = 0; page < 16; ++page) {
        for (int sector = 4; sector < 8; ++sector) {
            markBad(bitmap, 2, page, sector);
        }
    }
    // setupList reads the bitmap as it stands, so it runs after all marking.
    bitmap.setupList();
    const int s = 8;
    auto listed = [&](int start, int length, int block) {
        // Lists are indexed by start × 8 + length − 1, one per span inside a page; each node pairs
        // a block with the count of its pages clean over that span.
        for (const _BLOCK_NODE& node : bitmap.getList()[start * s + length - 1]) {
            if (node.blockNo == block) {
                return node.pageCount;
            }
        }
        return 0;
    };
    for (int start = 0; start < 8; ++start) {
        for (int length = 1; start + length <= 8; ++length) {
            // Block 2 keeps all 16 pages while the span ends by sector 3; start 3 with length 2
            // reaches sector 4, and the block drops out.
            const int expected = start + length <= 4 ? 16 : 0;
            EXPECT_EQ(listed(start, length, 2), expected) << "start " << start << " length " << length;
            EXPECT_EQ(listed(start, length, 1), 16) << "clean block, start " << start << " length " << length;
        }
    }
}

TEST(SectorBitmapLists, CountsPagesPerSpanAcrossMixedPages)
{
    SectorBitmap bitmap(geometry(1, 1, 16, 4), "SectorBitmap");
    markBad(bitmap, 0, 0, 1);   // page 0: runs {0}, {2,3}
    markBad(bitmap, 0, 1, 0);   // page 1: run {1,2,3}
    bitmap.setupList();
    auto count = [&](int start, int length) {
        const auto& list = bitmap.getList()[start * 4 + length - 1];
        return list.empty() ? 0 : list.front().pageCount;
    };
    // The full-page span loses pages 0 and 1, leaving 14.
    EXPECT_EQ(count(0, 4), 14);
    // Span {0} loses only page 1, span {2,3} loses nothing, and spans that cover sector 1 lose
    // page 0.
    EXPECT_EQ(count(0, 1), 15);
    EXPECT_EQ(count(2, 2), 16);
    EXPECT_EQ(count(1, 3), 15);
    EXPECT_EQ(count(1, 1), 15);
}

TEST(SectorBitmapPlanes, MultiPlaneBlockCombinesItsPlanesAndSingleViewReturns)
{
    SectorBitmap bitmap(geometry(1, 4, 16, 8), "SectorBitmap");
    markBad(bitmap, 0, 1, 2);
    markBad(bitmap, 1, 5, 7);
    markBad(bitmap, 3, 0, 0);
    std::vector<unsigned char> single(bitmap.getBitmap(), bitmap.getBitmap() + bitmap.getLength());

    // Two planes join blocks 0 and 1 into multi-plane block 0 and blocks 2 and 3 into block 1,
    // merging their bad sectors; the 4 blocks yield only 2 multi-plane blocks.
    ASSERT_TRUE(bitmap.setToMultiPlane(2, 1).ok());
    EXPECT_TRUE(isBad(bitmap, 0, 1, 2));
    EXPECT_TRUE(isBad(bitmap, 0, 5, 7));
    EXPECT_EQ(badInBlock(bitmap, 0), 2);
    EXPECT_EQ(badInBlock(bitmap, 1), 1);
    EXPECT_EQ(badInBlock(bitmap, 2), 16 * 8);  // past the multi-plane blocks

    bitmap.setToSinglePlane();
    // Returning to a single plane restores the original bytes exactly.
    EXPECT_EQ(0, std::memcmp(single.data(), bitmap.getBitmap(), single.size()));
    // A plane count of 3 is refused with its own code.
    EXPECT_EQ(bitmap.setToMultiPlane(3, 1).code(), 0x8021);
}

}  // namespace
}  // namespace Tessor::usb::test
