// Triple-level-cell parts, whose blocks lack their last pages, with bad
// blocks where the scan's speed probe looks first: each is taken from its
// plug through the scan to built, and its unit read back by the standard
// tools.
#include <gtest/gtest.h>

#include "HighFormatRoad.h"
#include "LowFormatRoad.h"

namespace {

using namespace engine_test;

struct TlcDevice {
    const char* name;
    Keys keys;
};

TEST(EngineTlcRoad, PartsWithBadProbeBlocksAreBuiltAndReadBack)
{
    const TlcDevice devices[] = {
        // 2 % of the blocks bad as drawn from this seed, block 0 among them.
        {"Tlc94x16Drawn",
         {{"Device.FlashId", TLC_94_LARGE_PAGE_FLASH_ID}, {"Device.BlocksPerChip", "256"},
          {"Device.RealBlocksPerChip", "200"}, {"Device.PagesPerBlock", "128"}, {"Device.RealPagesPerBlock", "94"},
          {"Device.SectorsPerPage", "16"}, {"Faults.BadBlockFraction", "0.02"}, {"Faults.Seed", "480414346"}}},
        // 376 real sectors a block, no whole number of the probe's groups.
        {"Tlc94x4FirstBad",
         {{"Device.FlashId", TLC_94_FLASH_ID}, {"Device.BlocksPerChip", "1024"}, {"Device.PagesPerBlock", "128"},
          {"Device.RealPagesPerBlock", "94"}, {"Faults.BadBlocks", "0"}}},
        {"Tlc192x2FirstBad",
         {{"Device.FlashId", TLC_SMALL_PAGE_FLASH_ID}, {"Device.BlocksPerChip", "1024"},
          {"Device.RealBlocksPerChip", "1000"}, {"Device.PagesPerBlock", "256"}, {"Device.RealPagesPerBlock", "192"},
          {"Device.SectorsPerPage", "2"}, {"Faults.BadBlocks", "0"}}},
        // No good sector to try the speeds on: the slowest one is kept.
        {"Tlc192x8BothBad", [] {
             Keys keys = TLC_192_FLASH;
             keys["Faults.BadBlocks"] = "0,1";
             return keys;
         }()},
    };
    EngineEnvironment::instance();
    const LowFormatStation station("6716V31", 1);
    Content::instance();
    const int ports = static_cast<int>(std::size(devices));
    Engine engine(ports, FUNCTION_FACTORY);
    ASSERT_TRUE(engine.ui().waitLayerReady());
    for (int port = 0; port < ports; ++port) {
        const std::string folder = makeDevice(devices[port].name, "6716V31", devices[port].keys);
        std::string error;
        ASSERT_EQ(engine.hub().plug(port, folder, &error), 0) << error;
        ASSERT_TRUE(engine.waitState(port, "StateWait")) << engine.stateOf(port);
        engine.start(port, settingsOf(engine, {{DISK_REMOVABLE, REST, "first"}}, 0));
    }
    for (int port = 0; port < ports; ++port) {
        SCOPED_TRACE(devices[port].name);
        expectBuilt(engine, port, {{REMOVABLE_FAT, 16, "first"}});
    }
}

}  // namespace
