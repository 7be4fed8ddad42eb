/*
 * Checks how CfgCode fills its CodeCtrl record, read through record(), in two passes. update4Scan
 * sets geometry and code-length fields from a device view, a FlashCtrl and a flag. finish adds
 * page addresses, LED settings, block mode and, when given a BuildInfo, the block sets. The
 * CodeFinish fixture lays out one CodeAllocation of table, flag, code and page-bitmap addresses on
 * a fixture device, and each of its tests changes a few inputs before calling finish. The last
 * test pins the external-code sector counts the derived classes report.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DeviceViewFixture.h"
#include "schema/base/UsbConfiguration.h"
#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CfgCode6605.h"
#include "usb/cfg/CfgCode6706.h"
#include "usb/cfg/CfgCode6716.h"

using namespace Tessor::usb;
using Tessor::schema::BaseAddress;
using Tessor::schema::BaseData;

namespace {

// Every test builds its item this way, with a null first argument and the name "Code"; only the
// variant differs.
CfgCode makeCode(CfgVariant variant) { return CfgCode(nullptr, "Code", variant); }

// Sets both MaxPlanes and MaxChips to 1. In the scan matrix these limits, on a priority that uses
// planes, give 1 chip enable and 512 blocks instead of 2 and 2048.
FlashCtrl twoPlanesTwoChips()
{
    FlashCtrl flash;
    flash.MaxPlanes = 1;
    flash.MaxChips = 1;
    return flash;
}

TEST(CfgCode, Scan6706FlagGeometryAndCodeLength)
{
    // The expected flag fields multiply out to 512 here, 8 × 64, as 16 × 32 does on the CodeFinish
    // device.
    DeviceViewFixture device(2, 1024, 64, 8);
    CfgCode item = makeCode(CfgVariant::V6706);
    item.update4Scan(device.view, FlashCtrl(), true);
    const CodeCtrl& c = item.record();
    EXPECT_EQ(8, c.bFlagLenPerBlk);
    EXPECT_EQ(128, c.bFlagBitmapLen);
    EXPECT_EQ(64, c.bBlksPerFlagSector);
    EXPECT_EQ(2, c.bCeCount);
    EXPECT_EQ(2048, c.wTotalBlocks);
    EXPECT_EQ(1, c.bBlockSetNum);
    EXPECT_EQ(1, c.rand_en);
    EXPECT_EQ(8, c.bSectorsPerCode);
    // A false flag drops the code length from 8 to 5 sectors, the same count CfgCode6706 reports
    // by default.
    item.update4Scan(device.view, FlashCtrl(), false);
    EXPECT_EQ(5, item.record().bSectorsPerCode);
    // At scan level 3 the length stays at 5 sectors even with the flag set.
    device.view.scan->setScanLevel(3);
    item.update4Scan(device.view, FlashCtrl(), true);
    EXPECT_EQ(5, item.record().bSectorsPerCode);
}

TEST(CfgCode, ScanMatrixChipsAndTotalBlocks)
{
    struct Rule {
        CfgVariant variant;
        int planePriorityA, planePriorityB;
        int pagesPerCodeWithoutPlanes;
    };
    // Each rule names the two scan priorities on which the variant uses planes, and the
    // bPagesPerCode it expects when the flag is false.
    for (const Rule& rule : {Rule{CfgVariant::V6716, 0, 1, 2}, Rule{CfgVariant::V6716V31, 0, 1, 2},
                             Rule{CfgVariant::V6726, 0, 1, 2}, Rule{CfgVariant::V6605, 0, 3, 8}}) {
        for (int priority = 0; priority < 4; ++priority) {
            for (bool flag : {true, false}) {
                DeviceViewFixture device(2, 1024, 64, 8);
                device.view.scan->setScanPriority(priority);
                CfgCode item = makeCode(rule.variant);
                item.update4Scan(device.view, twoPlanesTwoChips(), flag);
                const CodeCtrl& c = item.record();
                // Planes apply only with the flag set and a matching priority. V6605 at priority 3
                // with the flag expects 1 chip enable and 512 blocks; at priority 2 it expects 2
                // and 2048.
                const bool planes = flag && (priority == rule.planePriorityA || priority == rule.planePriorityB);
                SCOPED_TRACE(testing::Message() << "variant " << int(rule.variant) << " priority " << priority
                                                << " flag " << flag);
                EXPECT_EQ(planes ? 1 : 2, c.bCeCount);
                EXPECT_EQ(planes ? 512 : 2048, c.wTotalBlocks);
                EXPECT_EQ(8, c.bFlagLenPerBlk);
                EXPECT_EQ(64, c.bBlksPerFlagSector);
                EXPECT_EQ(128, c.bFlagBitmapLen);
                EXPECT_EQ(0, c.bBlockSetNum);
                EXPECT_EQ(0x30, c.bLEDFreqc);
                EXPECT_EQ(5, c.bPramUse);
                EXPECT_EQ(0x44, c.bSofErrNum);
                // With the flag set, bPagesPerCode stays 0 for every variant; only the flag-off
                // pass expects the per-variant count.
                EXPECT_EQ(flag ? 0 : rule.pagesPerCodeWithoutPlanes, c.bPagesPerCode);
                EXPECT_EQ(rule.variant == CfgVariant::V6605 ? 32 : 8, c.bSectorsPerCode);
            }
        }
    }
}

TEST(CfgCode, ScanLogicalReadsOnlyWithFewChipsAndInterleaves)
{
    DeviceViewFixture device;
    CfgCode item = makeCode(CfgVariant::V6716);
    // A default FlashCtrl gives logical reads. Raising MaxChips to 2 on the same item turns
    // log2phyLogRW back to 0, so each update4Scan recomputes the field.
    item.update4Scan(device.view, FlashCtrl(), true);
    EXPECT_EQ(1, item.record().log2phyLogRW);
    FlashCtrl manyChips;
    manyChips.MaxChips = 2;
    item.update4Scan(device.view, manyChips, true);
    EXPECT_EQ(0, item.record().log2phyLogRW);
}

class CodeFinish : public ::testing::Test {
protected:
    // Runs once before the suite, so the UsbConfiguration singleton is set up before any finish
    // call.
    static void SetUpTestSuite() { Tessor::schema::UsbConfiguration::instance(""); }

    // Every test starts from this allocation; AddressesPagesAndFlagTable traces each value set
    // here into the record.
    CodeFinish()
    {
        allocation.addresses = Sptr<AllocatAddress>(new AllocatAddress());
        allocation.addresses->setCfgTableAddress(device.address(1, 5, 3));
        // Two blocks on at page 10: 266 pages from the table, past what a byte holds.
        allocation.addresses->setFlagTableAddress(device.address(1, 7, 10));
        allocation.addresses->setExternalCodeIndexAddress(device.address(1, 5, 4));
        allocation.addresses->setExternalCodeAddress(pages({{5, 20}, {5, 21}, {5, 22}}));
        allocation.pagesPerCode = 4;
        allocation.pagesInBlockSet0 = 120;
        // The pages are block 10 twice, then 11, then 10 again. The record lists a block once per
        // run of consecutive pages: 10, 11, 10.
        allocation.addresses->setPageBitmapAddress(pages({{10, 0}, {10, 1}, {11, 0}, {10, 2}}));
        allocation.pageBitmapPagesPerBlock = 128;
        allocation.pageBitmapBlocks = 2;
        // The expected bFlashMode follows this BusWord: 2 × 3 + 1 = 7, or 2 × 3 on the part
        // checked in the block-mode test.
        device.chip().BusWord = 3;
    }

    // Builds a container address at block 0, page 0 whose children are the given block and page
    // pairs, in order; the expected slot lists follow that order.
    Sptr<BaseAddress> pages(const std::vector<std::pair<int, int>>& blockPages)
    {
        Sptr<BaseAddress> parent = device.address(0, 0, 0);
        for (const auto& [block, page] : blockPages) {
            parent->addData(Sptr<BaseData>(device.address(0, block, page)));
        }
        return parent;
    }

    DeviceViewFixture device;
    CodeAllocation allocation;
};

TEST_F(CodeFinish, AddressesPagesAndFlagTable)
{
    CfgCode item = makeCode(CfgVariant::V6716V31);
    device.view.settings->setLedStatus(0);
    device.view.settings->setLedFreq(2);
    item.finish(device.view, allocation, FlashCtrl(), nullptr);
    const CodeCtrl& c = item.record();
    // LED status 0 with frequency 2 gives 0x20 and 0x51; with status 1 the next test expects 0.
    EXPECT_EQ(0x20, c.bLEDOnOff);
    EXPECT_EQ(0x51, c.bLEDFreqc);
    EXPECT_EQ(1, c.bCfgTblCe);
    EXPECT_EQ(5, c.wCfgTblBlkAddr);
    EXPECT_EQ(3, c.bCfgTblPage);
    EXPECT_EQ(4, c.bExtCodeIndexPage);
    EXPECT_EQ(10, c.bFlagTblPage);
    EXPECT_EQ(4, c.bPagesPerCode);
    // The three external code pages fill the first slots, and every later slot holds 0xFFFF.
    EXPECT_EQ((std::vector<uint16_t>{20, 21, 22, 0xFFFF, 0xFFFF}),
              std::vector<uint16_t>(c.wExtCodePage, c.wExtCodePage + 5));
    EXPECT_EQ(0, c.PhotoEn);
    // This is one less than the pagesInBlockSet0 of 120 set by the fixture.
    EXPECT_EQ(119, c.bPageTblValidPage);
    EXPECT_EQ((std::vector<uint16_t>{10, 11, 10, 0xFFFF}),
              std::vector<uint16_t>(c.wPageTblBlkAddr, c.wPageTblBlkAddr + 4));
    EXPECT_EQ(16, c.bFlagLenPerBlk);
    EXPECT_EQ(16, c.bFlagBitmapLen);
    EXPECT_EQ(32, c.bBlksPerFlagSector);
    EXPECT_EQ(32, c.wLenOf16BlkPagFlg);
    EXPECT_EQ(2, c.bCeCount);
    EXPECT_EQ(2048, c.wTotalBlocks);
    EXPECT_EQ(0, c.blockModeFlags);
    EXPECT_EQ(2 * 3 + 1, c.bFlashMode);
    EXPECT_EQ(8, c.bSectorsPerCode);
}

TEST_F(CodeFinish, LedFrequencyOutsideTheTableKeepsTheOldValue)
{
    CfgCode item = makeCode(CfgVariant::V6716);
    // Seeded so the test can see that a frequency of 6 leaves the byte unchanged.
    item.record().bLEDFreqc = 0x77;
    device.view.settings->setLedStatus(1);
    device.view.settings->setLedFreq(6);
    item.finish(device.view, allocation, FlashCtrl(), nullptr);
    EXPECT_EQ(0x77, item.record().bLEDFreqc);
    EXPECT_EQ(0, item.record().bLEDOnOff);
}

TEST_F(CodeFinish, BlockModeDividesTheBlocksByThePlaneFactor)
{
    CfgCode item = makeCode(CfgVariant::V6605);
    // Seeded at 2 so the test sees finish rewrite it to 1 in block mode.
    item.record().blockModeFlags = 2;
    device.view.settings->setBlockMode(true);
    device.chip().ID = static_cast<int32_t>(DeviceViewFixture::kSamsungSevenBitId);
    item.finish(device.view, allocation, twoPlanesTwoChips(), nullptr);
    // The device's 2048 blocks become 512 under block mode with these plane and chip limits.
    EXPECT_EQ(512, item.record().wTotalBlocks);
    EXPECT_EQ(1, item.record().blockModeFlags);
    EXPECT_EQ(32, item.record().bSectorsPerCode);
    EXPECT_EQ(2 * 3, item.record().bFlashMode);  // no 12-bit correction on this part
}

TEST_F(CodeFinish, PhotoFrameCodeFollowsTheExternalCode)
{
    allocation.dpfSupport = true;
    allocation.addresses->setDpfCodeAddress(pages({{6, 30}, {6, 31}}));
    allocation.photoCfgTableAddress = device.address(0, 8, 1);
    CfgCode item = makeCode(CfgVariant::V6726);
    item.finish(device.view, allocation, FlashCtrl(), nullptr);
    const CodeCtrl& c = item.record();
    // Counted from page 0 of the table's block 5, as the flag-table page is.
    EXPECT_EQ((std::vector<uint16_t>{20, 21, 22, 128 + 30, 128 + 31, 0xFFFF}),
              std::vector<uint16_t>(c.wExtCodePage, c.wExtCodePage + 6));
    EXPECT_EQ(1, c.PhotoEn);
    // This is block 8, page 1 as a sector number at 128 pages a block and 8 sectors a page: (8 ×
    // 128 + 1) × 8 = 8200.
    EXPECT_EQ(static_cast<uint32_t>((8 * 128 + 1) * 8), c.PhotoCfgTableAddress);
}

TEST_F(CodeFinish, PageBitmapOnMoreThanSixteenBlocksFillsOnlyTheTable)
{
    // Eighteen blocks, 40 to 57, are two more than the sixteen wPageTblBlkAddr slots; only 40 to
    // 55 are kept.
    std::vector<std::pair<int, int>> spread;
    for (int block = 40; block < 58; ++block) {
        spread.push_back({block, 0});
    }
    allocation.addresses->setPageBitmapAddress(pages(spread));
    CfgCode item = makeCode(CfgVariant::V6716);
    item.finish(device.view, allocation, FlashCtrl(), nullptr);
    const CodeCtrl& c = item.record();
    EXPECT_EQ(40, c.wPageTblBlkAddr[0]);
    EXPECT_EQ(55, c.wPageTblBlkAddr[15]);
    EXPECT_EQ(16, c.bFlagLenPerBlk);  // the fields behind the table are intact
}

TEST_F(CodeFinish, RunsTheBuildRecordAndCopiesTheBlockSets)
{
    device.view.setList = DeviceViewFixture::setList(7);
    BuildInfo build(nullptr);
    CfgCode item = makeCode(CfgVariant::V6716);
    item.finish(device.view, allocation, FlashCtrl(), &build);
    // With a BuildInfo passed, finish also fills its capacities: the real 1000000 and the full
    // flash of 2 × 1024 × 128 × 8 sectors.
    EXPECT_EQ(1000000u, build.getRealCapacity());
    EXPECT_EQ(2u * 1024 * 128 * 8, build.getTotalCapacity());
    const CodeCtrl& c = item.record();
    // Slot 4 is the last of the five block sets copied from the view's set list.
    EXPECT_EQ(5, c.bBlockSetNum);
    EXPECT_EQ(14, c.wSetBlocks[4]);
    EXPECT_EQ(124, c.wSetPages[4]);
    EXPECT_EQ(8, c.bSetSectorsPerPage[4]);
    EXPECT_EQ(5, c.bSetStartSector[4]);

    // An empty set list returns 0 and leaves bBlockSetNum as the caller set it, while slot 0 reads
    // 0.
    item.record().bBlockSetNum = 3;
    EXPECT_EQ(0, item.updateBlockSet(DeviceViewFixture::setList(0)));
    EXPECT_EQ(3, item.record().bBlockSetNum);
    EXPECT_EQ(0, item.record().wSetBlocks[0]);
}

TEST(CfgCode, DefaultsAndNames)
{
    CfgCode6706 old(nullptr);
    // These defaults match the code lengths the scan tests expect: 5 for 6706, 32 for 6605 and 8
    // for 6716.
    EXPECT_EQ(5, old.getSectorNumber4ExternalCode());
    EXPECT_EQ(0x30, old.record().bLEDFreqc);
    EXPECT_EQ(1, old.record().bCeCount);
    EXPECT_STREQ("Code6706Ctrl", old.getName());
    CfgCode6605 small(nullptr);
    EXPECT_EQ(32, small.getSectorNumber4ExternalCode());
    CfgCode6716 mid(nullptr);
    EXPECT_EQ(8, mid.getSectorNumber4ExternalCode());
}

}  // namespace
