// A user run's plug, from the device found to it ready for its start (the
// version block, the table and the whole system area read and checked, the
// flash identified), on a device a factory run built: the engine tests' 4 GiB
// part on firmware that finds its copies on the step pages (6716) and on
// index-pointer firmware (6716V31), and a triple-level-cell part (6716V32),
// each with two copies, with the realistic timing model. The argument picks
// the device.
// - "found_to_ready_ms": the plug to ready, wall time at the real scale;
// - "modelled_ms": the time the device's work takes on a real device;
// - "pages_read": flash pages the plug read, a read of a page's sectors
//   counting once for each page it touches (one the device refuses none);
// - "distinct_pages": the pages among them, each counted once;
// - "system_area_pages": the pages of the copies, index records and index
//   tables, as the tests' own reader finds them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>

#include "platform/taval/OpLog.h"
#include "schema/ui/EngineHarness.h"
#include "schema/ui/LowFormatRoad.h"
#include "support/SystemAreaReader.h"
#include "support/Waits.h"

namespace {

using namespace engine_test;
using Clock = std::chrono::steady_clock;

struct Device {
    const char* name;
    const char* chipSet;
    Keys flash;
    int sectorsPerPage;
};

const Keys LARGE_FLASH = {{"Device.FlashId", LARGE_FLASH_ID},
                          {"Device.BlocksPerChip", std::to_string(LARGE_PART.blocks)},
                          {"Device.PagesPerBlock", std::to_string(LARGE_PART.pages)}};

const Device kDevices[] = {
    {"6716 4 GiB", "6716", LARGE_FLASH, 4},
    {"6716V31 4 GiB", "6716V31", LARGE_FLASH, 4},
    {"6716V32 TLC", "6716V32", TLC_192_FLASH, 8},
};

int64_t systemAreaPages(const std::string& folder)
{
    return int64_t(system_area::pagesOf(system_area::read(folder)).size());
}

void BM_UserPlugFoundToReady(benchmark::State& state)
{
    const Device& device = kDevices[state.range(0)];
    state.SetLabel(device.name);
    Keys keys = device.flash;
    keys.insert({"Device.Timing", "realistic"});
    // Built at the tests' fast scale: only the plug is timed.
    sharedSetTimeScale(0.001);
    const std::string folder = makeDevice(std::string("userplug") + device.chipSet, device.chipSet, keys);
    LowFormatStation station(device.chipSet, 2);
    if (factoryRun(folder) != "StateBuildOk") {
        state.SkipWithError("the factory run did not build the device");
        return;
    }
    const int64_t systemPages = systemAreaPages(folder);
    Engine user(1, FUNCTION_USER);
    if (!user.ui().waitLayerReady()) {
        state.SkipWithError("the device library did not start");
        return;
    }
    double wall = 0;
    double modelled = 0;
    int64_t pagesRead = 0;
    int64_t distinct = 0;
    for (auto _ : state) {
        sharedSetTimeScale(1.0);
        std::string error;
        // The port takes the device once the run before has let go of it.
        Clock::time_point plugged;
        const bool taken = test_support::waitUntil(
            [&] {
                plugged = Clock::now();
                return user.hub().plug(0, folder, &error) == 0;
            },
            WAIT_LIMIT);
        if (!taken || !user.waitState(0, "StateWait")) {
            state.SkipWithError(("the device was not made ready: " + error + user.stateOf(0)).c_str());
            return;
        }
        const double took = std::chrono::duration<double>(Clock::now() - plugged).count();
        sharedSetTimeScale(0.001);
        state.SetIterationTime(took);
        wall += took * 1000;
        const auto plug = user.hub().device(0);
        modelled += double(plug->modelledMicros()) / 1000;
        const std::vector<Tessor::taval::OpRecord> ops = plug->opLog();
        if (ops.size() >= Tessor::taval::OpLog::kKept) {
            state.SkipWithError("the device's operation log holds only the plug's last operations");
            return;
        }
        std::set<std::pair<int64_t, int64_t>> pages;  // chip, page
        for (const Tessor::taval::OpRecord& op : ops) {
            // A read the device refuses (a triple-level-cell page that does not exist) reads no page.
            if (op.kind != Tessor::taval::OpKind::Read || !op.ok) {
                continue;
            }
            const int64_t first = op.args[1] / device.sectorsPerPage;
            const int64_t last = (op.args[1] + op.args[2] - 1) / device.sectorsPerPage;
            pagesRead += last - first + 1;
            for (int64_t page = first; page <= last; ++page) {
                pages.insert({op.args[0], page});
            }
        }
        distinct += int64_t(pages.size());
        (void)user.hub().unplug(0);  // the port's state tells
        user.request(0, UI_SIG_RELEASED);
        if (!user.waitState(0, "StateUnplug")) {
            state.SkipWithError("the device was not let go of");
            return;
        }
    }
    const double rounds = double(state.iterations());
    state.counters["found_to_ready_ms"] = wall / rounds;
    state.counters["modelled_ms"] = modelled / rounds;
    state.counters["pages_read"] = double(pagesRead) / rounds;
    state.counters["distinct_pages"] = double(distinct) / rounds;
    state.counters["system_area_pages"] = double(systemPages);
}

BENCHMARK(BM_UserPlugFoundToReady)
    ->ArgName("device")
    ->DenseRange(0, int(std::size(kDevices)) - 1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
