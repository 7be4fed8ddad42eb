// A device the low format fails with the bad-block code, whatever found no
// room, says what it was: the code alone sends the operator looking for bad
// blocks on flash that may have none.
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace {

using namespace engine_test;

constexpr int TOO_MANY_BAD_BLOCKS = 0x8021;

struct CauseCase {
    const char* name;
    const char* chipSet;  // of the station
    Keys device;
    const char* cause;
};

void PrintTo(const CauseCase& c, std::ostream* out) { *out << c.name; }

class EngineBadBlockCause : public ::testing::TestWithParam<CauseCase> {};

TEST_P(EngineBadBlockCause, TheReportNamesWhatFoundNoRoom)
{
    const CauseCase& c = GetParam();
    const std::string folder = EngineEnvironment::instance().makeDevice(std::string("Cause") + c.name, c.device);
    UsbConfiguration::instance()->setChipSet(c.chipSet);
    Engine engine(1, FUNCTION_FACTORY);
    ASSERT_TRUE(engine.ui().waitLayerReady());
    std::string error;
    ASSERT_EQ(engine.hub().plug(0, folder, &error), 0) << error;
    ASSERT_TRUE(engine.waitState(0, "StateWait")) << engine.stateOf(0);
    engine.request(0, UI_SIG_START);
    EXPECT_EQ(engine.waitRunEnded(0), "StateError");
    EXPECT_TRUE(engine.ui().waitReports(0, {{UI_SIG_FOUND, 0, 0}, {UI_SIG_READY, 0, 0}, {UI_SIG_STATUS, 0, TOO_MANY_BAD_BLOCKS}}))
        << ::testing::PrintToString(engine.ui().reports(0));
    const std::string cause = engine.ui().lastCause(0);
    EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    EXPECT_EQ(cause.find('\n'), std::string::npos) << cause;
}

// A 6706 of large pages keeps too few good blocks in one set; a 6605 on a
// 6706 station is judged as a 6706; index-pointer firmware finds no page for
// its index where every block from 2 on is bad; a small 6706 has no good
// block left for its saved bitmap.
INSTANTIATE_TEST_SUITE_P(
    Roads, EngineBadBlockCause,
    ::testing::Values(
        CauseCase{"LargePage6706", "6706",
                  {{"Device.Variant", "6706"}, {"Device.FlashId", "ADD7949A"}, {"Device.BlocksPerChip", "1024"},
                   {"Device.PagesPerBlock", "128"}, {"Device.SectorsPerPage", "8"}},
                  "the good blocks make no block set of the 40 blocks the system area's set needs"},
        CauseCase{"Device6605On6706", "6706",
                  {{"Device.Variant", "6605"}, {"Device.FlashId", "ADD7949A"}, {"Device.BlocksPerChip", "1024"},
                   {"Device.PagesPerBlock", "128"}, {"Device.SectorsPerPage", "8"}},
                  "the good blocks make no block set of the 40 blocks the system area's set needs"},
        CauseCase{"IndexPointer", "6716V31",
                  {{"Device.Variant", "6716V31"}, {"Device.FlashId", "ECD35195"}, {"Device.BlocksPerChip", "1024"},
                   {"Device.PagesPerBlock", "64"}, {"Faults.BadBlocks", "2-1023"}},
                  "no page from block 2 on may hold the configuration-table index"},
        CauseCase{"Small6706", "6706",
                  {{"Device.Variant", "6706"}, {"Device.FlashId", G1_FLASH_ID}, {"Device.BlocksPerChip", "256"},
                   {"Device.PagesPerBlock", "64"}},
                  "no good block is left where the saved bad-block map may stand"}),
    [](const ::testing::TestParamInfo<CauseCase>& test) { return std::string(test.param.name); });

}  // namespace
