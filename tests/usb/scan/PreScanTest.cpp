// The pre-scan: its grading of error and difference counts, and the mode it
// picks on simulated flash whose weak sectors favour one mode.
#include <gtest/gtest.h>

#include <optional>

#include "ScanEngineFixture.h"
#include "schema/base/DeviceCode.h"
#include "usb/scan/PreScanGrading.h"
#include "usb/scan/ScanObjectScan.h"
#include "usb/scan/ScanObjectScanPre.h"

using namespace Tessor;
using usb::PreScanCounts;
using usb::PreScanGrading;

namespace {

// Pairs errors[i] with differences[i], one entry per mode index. Only the size of errors bounds
// the loop, so differences must be at least as long.
std::vector<PreScanCounts> counts(const std::vector<int>& errors, const std::vector<int>& differences)
{
    std::vector<PreScanCounts> out;
    for (size_t i = 0; i < errors.size(); ++i) {
        out.push_back({errors[i], differences[i]});
    }
    return out;
}

// Four sectors a page, 64 pages a block, 64 sample blocks: reference 8192,
// plausibility cap 16220, grade 0 up to 8.192 differences.
TEST(PreScanGrading, ChoosesTheModeOfFewestDifferences)
{
    struct Case {
        const char* name;
        std::vector<int> errors;
        std::vector<int> differences;
        // The mode index chooseMode should return, or std::nullopt when it should return none. The
        // sixth case still expects 0 although no mode is plausible.
        std::optional<int> choice;
    };
    const Case cases[] = {
        {"the worked vector", {2048, 9216, 9216, 8192, 8192, 8704, 8192, 8192, 8192},
         {2048, 1024, 1024, 0, 0, 512, 0, 0, 0}, 8},
        {"clean flash", {0, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        // Equal errors, different differences: the mode that had none wins,
        // whichever index holds it.
        {"equal errors keep their own mode", {16000, 16000, 16000, 8192, 8192, 16000, 16000, 16000, 16000},
         {2000, 2000, 2000, 100, 0, 2000, 2000, 2000, 2000}, 4},
        {"same grade: fewer errors win", {16000, 16000, 16000, 9000, 8192, 16000, 16000, 16000, 16000},
         {3000, 2000, 2000, 5, 6, 2000, 2000, 2000, 2000}, 4},
        {"same grade and errors: the later position wins", {16000, 16000, 16000, 8192, 8192, 16000, 16000, 16000,
                                                            16000},
         {3000, 2000, 2000, 7, 3, 2000, 2000, 2000, 2000}, 3},
        {"nothing plausible: all blocks, all pages", {16384, 16300, 16300, 16300, 16300, 16300, 16300, 16300, 16300},
         {0, 10, 10, 10, 10, 10, 10, 10, 10}, 0},
        {"every mode failed everywhere", std::vector<int>(9, 16384), std::vector<int>(9, 0),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's nine pairs become nine PreScanCounts. The expected choice is a position in
        // that vector, so swapping two entries swaps the expected index.
        EXPECT_EQ(PreScanGrading::chooseMode(counts(c.errors, c.differences), 8192, 4), c.choice);
    }
}

TEST(PreScanGrading, TripleLevelModesWeighTheirDifferences)
{
    const std::vector<int> keys = {18, 19, 20};
    // 64 * 4096 is 262144, so in integer arithmetic sampled / 3 is 87381 and sampled * 2 / 3 is
    // 174762.
    const int sampled = 64 * 4096;
    // Clean: the penalty gives the partial modes a ratio above 0.
    EXPECT_EQ(PreScanGrading::chooseTlcMode(counts({0, sampled / 3, sampled * 2 / 3}, {0, 0, 0}), keys, sampled, 4096),
              0);
    // C pages weak in one reading: only the B pages agree.
    EXPECT_EQ(PreScanGrading::chooseTlcMode(counts({sampled / 2, sampled / 2, sampled * 2 / 3},
                                                   {sampled / 3, sampled / 3, 0}),
                                            keys, sampled, 4096),
              2);
    // When all three entries count errors equal to sampled, no mode is chosen.
    EXPECT_EQ(PreScanGrading::chooseTlcMode(counts({sampled, sampled, sampled}, {0, 0, 0}), keys, sampled, 4096),
              std::nullopt);
}

// Helpers that build pre-scan engines on a preset and the fault lists that favour one mode.
class PreScanTest : public ScanEngineFixture {
protected:
    // Runs the pre-scan as its task does; what choosing the mode gave.
    schema::DeviceResult preScan(const std::string& preset, const Keys& faults,
                                 Sptr<usb::ScanObjectScanPre>* kept = nullptr, int autoMode = 0)
    {
        // The auto mode is set after use and before the engine is built. Its constructor fixes the
        // number of sample blocks from it: 64, or 32 with mode 2, as the sampling test below
        // shows.
        use(preset, faults, 2);
        device->getScanConfig()->setAutoMode(autoMode);
        Sptr<usb::ScanObjectScanPre> engine(new usb::ScanObjectScanPre(device, "ScanObjectPreScan"));
        // Lets the caller read the engine's block list and counts after the pass.
        if (kept != nullptr) {
            *kept = engine;
        }
        // EXPECT rather than ASSERT, so a failed step is recorded and the helper still goes on to
        // choose a mode.
        EXPECT_TRUE(engine->updateCfgAndCode(usb::CMD_SCAN_CODE).ok());
        EXPECT_TRUE(engine->scan().ok());
        // On triple-level parts, determineTLCMode's outcome is not returned; the helper reports
        // success. Only the non-triple-level path hands a failure such as PRESCAN_FAILED to the
        // caller.
        if (device->getFlashInfo()->getChipInfo()->TLC != 0) {
            engine->determineTLCMode();
            return schema::DeviceResult::success();
        }
        return engine->determineMode();
    }

    // One sector of every page that the pattern leaves out, weak in every block.
    std::string weakOutside(_SCAN_PAGE_MODE page)
    {
        // Resets the device to G1 so that the pattern and geometry.pages come from it. This helper
        // runs while the case table is built, before each case's own use call.
        use("G1");
        Sptr<usb::ScanBitmap> pattern = device->getScanBitmapFactory()->getScanBitmap(page);
        std::set<int64_t> pages;
        // Collects page indices within a block, not sectors; listOf turns them into the text for
        // Faults.WeakBlockPages.
        for (int p = 0; p < geometry.pages; ++p) {
            if (!pattern->isScan(p)) {
                pages.insert(p);
            }
        }
        return listOf(pages);
    }

    std::string oddBlockSectors()
    {
        std::set<int64_t> sectors;
        // Takes sector (b * 64 + p) * 4, the first sector of each page of odd blocks below 256.
        // Block 1 page 0 gives 256, and block 255 page 63 gives 65532.
        for (int64_t b = 1; b < 256; b += 2) {
            for (int64_t p = 0; p < 64; ++p) {
                sectors.insert((b * 64 + p) * 4);
            }
        }
        return listOf(sectors);
    }
};

TEST_F(PreScanTest, PicksTheModeTheWeakSectorsFavour)
{
    struct Case {
        const char* name;
        std::string preset;
        Keys faults;
        _SCAN_PAGE_MODE page;
        _SCAN_BLOCK_MODE block;
        int proScanMode;
    };
    const Case cases[] = {
        {"clean", "G1", {}, SCAN_PAGE_ALL, SCAN_BLOCK_ALL, 1},
        {"L pages weak", "G1", {{"Faults.WeakBlockPages", weakOutside(SCAN_PAGE_4K_IGNORE_H)}}, SCAN_PAGE_4K_IGNORE_H,
         SCAN_BLOCK_ALL, 9},
        {"odd blocks weak", "G1", {{"Faults.WeakSectors", oddBlockSectors()}}, SCAN_PAGE_ALL, SCAN_BLOCK_EVEN, 0x10},
        {"upper half weak", "G1", {{"Faults.UpperHalfWeak", "all"}}, SCAN_PAGE_FORMER_HALF, SCAN_BLOCK_ALL, 0xC1},
        {"triple-level, C pages weak", "G4", {{"Faults.CPagesWeak", "all"}, {"Faults.WeakSectorsPerPage", "16"}},
         SCAN_PAGE_TLC_B, SCAN_BLOCK_ALL, 3},
        {"triple-level, clean", "G4", {}, SCAN_PAGE_TLC_ALL, SCAN_BLOCK_ALL, 1},
        // Small-page firmware measures three modes a pass, each over all the
        // sample blocks; on clean flash the odd-block reading ties with all
        // blocks and, later in the order, wins.
        {"small-page, clean", "G3", {}, SCAN_PAGE_ALL, SCAN_BLOCK_ODD, 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT ends the whole test at the first case whose pre-scan fails, since the mode checks
        // below would read a mode that was never set.
        ASSERT_TRUE(preScan(c.preset, c.faults).ok());
        // The chosen mode is read back from the device, where determineMode or determineTLCMode
        // stored it.
        Sptr<usb::ScanMode> mode = device->getScanMode();
        EXPECT_STREQ(mode->getName(), "OptimizedScanBlockMode");
        EXPECT_EQ(mode->getScanBitmap()->getMode(), c.page);
        EXPECT_EQ(mode->getModeType(), c.block);
        EXPECT_EQ(device->getProScanMode(), c.proScanMode);
    }
}

// Automatic mode 2 samples half the blocks: the grading's reference halves
// with them.
TEST_F(PreScanTest, DeadFlashHasNoMode)
{
    for (int autoMode : {0, 2}) {
        SCOPED_TRACE(autoMode);
        // A bad-block fraction of 1 makes every block bad, so no mode can read back in. This holds
        // with full and half sampling alike.
        const schema::DeviceResult chosen = preScan("G1", {{"Faults.BadBlockFraction", "1"}}, nullptr, autoMode);
        EXPECT_EQ(chosen.code(), schema::DeviceCode::PRESCAN_FAILED);
        EXPECT_EQ(chosen.cause(), "the pre-scan found no mode the flash reads back in");
        // A failed choice must leave no mode on the device.
        EXPECT_FALSE(device->hasScanMode());
    }
}

TEST_F(PreScanTest, SamplesEightRunsOfEightBlocksOrFourWithAutoModeTwo)
{
    Sptr<usb::ScanObjectScanPre> engine;
    EXPECT_TRUE(preScan("G1", {}, &engine).ok());
    // 64 sample blocks: eight runs of eight consecutive blocks.
    EXPECT_EQ(engine->getScanBlocksCount(), 64);
    EXPECT_EQ(engine->getModeCount(), 9);
    // Runs start at offsets 0 and 40 inside each group of 64 blocks. For example, run 3 holds
    // blocks 104 to 111.
    const std::vector<int> runStarts = {0, 40, 64, 104, 128, 168, 192, 232};
    for (size_t run = 0; run < runStarts.size(); ++run) {
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(engine->getBlockList()[run * 8 + j], runStarts[run] + j);
        }
    }
    // Reloads G1 so the half-sampling check starts from a fresh device with auto mode 2.
    use("G1");
    device->getScanConfig()->setAutoMode(2);
    Sptr<usb::ScanObjectScanPre> half(new usb::ScanObjectScanPre(device, "ScanObjectPreScan"));
    EXPECT_EQ(half->getScanBlocksCount(), 32);
    // Sixteen sectors a page measure seven modes.
    use("G4");
    // Clearing TLC sends G4 down the non-triple-level path. The pattern factory is rebuilt after
    // the change, before the engine is built, so the engine sees the patterns of the new setting.
    device->getFlashInfo()->getChipInfo()->TLC = 0;
    Sptr<usb::ScanBitmapFactory> patterns = usb::ScanBitmapFactory::create(device);
    // create can return an empty pointer; the engine below must not be built without patterns.
    ASSERT_TRUE(patterns);
    device->setScanBitmapFactory(patterns);
    Sptr<usb::ScanObjectScanPre> big(new usb::ScanObjectScanPre(device, "ScanObjectPreScan"));
    EXPECT_EQ(big->getModeCount(), 7);
}

// The engines agree on the sign of the code a scan hands on.
TEST_F(PreScanTest, FailedEraseGivesTheEraseCodeAsTheFullScanDoes)
{
    use("G1", {{"Faults.FailErase", "always"}}, 2);
    givePageMode(SCAN_PAGE_ALL);
    // Both engines are used through the ScanObject base, so the same erase call is checked on
    // each.
    Sptr<usb::ScanObject> engines[] = {
        Sptr<usb::ScanObject>(new usb::ScanObjectScanPre(device, "ScanObjectPreScan")),
        Sptr<usb::ScanObject>(new usb::ScanObjectScan(device, "ScanObject4ScanCode")),
    };
    for (const Sptr<usb::ScanObject>& engine : engines) {
        SCOPED_TRACE(engine->getName());
        // Both must return the same erase code when every erase fails.
        EXPECT_EQ(engine->erase().code(), 0x802A);
    }
}

TEST_F(PreScanTest, CancelEndsThePreScanWithItsCode)
{
    use("G1", {{"Faults.CancelAfter", "100"}}, 2);
    // The simulated device reports a cancel once Faults.CancelAfter operations have run.
    cancelWhenAsked();
    Sptr<usb::ScanObjectScanPre> engine(new usb::ScanObjectScanPre(device, "ScanObjectPreScan"));
    ASSERT_TRUE(engine->updateCfgAndCode(usb::CMD_SCAN_CODE).ok());
    EXPECT_EQ(engine->scan().code(), 0x8029);
    // The pass stops at the operation that saw the cancel, so the log holds exactly 100 entries.
    EXPECT_EQ(opLog().size(), 100u);
}

}  // namespace
