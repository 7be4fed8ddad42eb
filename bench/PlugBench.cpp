// Plug to identified: devices plugged into a station's ports at once, each
// timed from its plug to the engine holding it identified and waiting for
// its start (the library opening the device's files, the engine reading its
// version, table and flash id), and the resident memory the waiting devices
// hold. The arguments are the port count and whether the devices were
// scanned before (a page-state file holding a state for every page) or are
// as made (one holding none). The devices have the geometry of the engine
// tests' 4 GiB part, with the timing model off.
// - "identified_ms": a device's plug to its identification, the mean;
// - "all_identified_ms": the first plug to the last identification;
// - "waiting_KiB_per_device": resident memory once all wait, over the
//   device count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "schema/ui/EngineHarness.h"
#include "support/ResidentMemory.h"
#include "support/Waits.h"

namespace {

using namespace engine_test;
using Clock = std::chrono::steady_clock;

double residentKiB() { return test_support::residentBytes() / 1024; }

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A state for every page, as a scan of the whole flash leaves them: a
// pattern of one program, the lifetime's first.
void writeScannedPageStates(const std::string& folder)
{
    const int64_t pages = int64_t(LARGE_PART.blocks) * LARGE_PART.pages;
    const std::vector<char> scanned(1 << 20, char(0x46));
    std::ofstream out(folder + "/pages.bin", std::ios::binary | std::ios::trunc);
    for (int64_t at = 0; at < pages; at += int64_t(scanned.size())) {
        out.write(scanned.data(), std::streamsize(std::min<int64_t>(int64_t(scanned.size()), pages - at)));
    }
}

void BM_PlugToIdentified(benchmark::State& state)
{
    const int ports = int(state.range(0));
    const bool scanned = state.range(1) != 0;
    EngineEnvironment& environment = EngineEnvironment::instance();
    UsbConfiguration::instance()->setChipSet("6716");
    Engine engine(ports, FUNCTION_FACTORY);
    if (!engine.ui().waitLayerReady()) {
        state.SkipWithError("the device library did not start");
        return;
    }
    std::vector<std::string> folders;
    for (int port = 0; port < ports; ++port) {
        folders.push_back(environment.makeDevice("plug" + std::to_string(port),
                                                 {{"Device.FlashId", LARGE_FLASH_ID},
                                                  {"Device.BlocksPerChip", std::to_string(LARGE_PART.blocks)},
                                                  {"Device.PagesPerBlock", std::to_string(LARGE_PART.pages)},
                                                  {"Device.Timing", "off"}}));
    }
    auto release = [&](int port) {
        (void)engine.hub().unplug(port);  // plugged by the round
        engine.request(port, UI_SIG_RELEASED);
        return engine.waitState(port, "StateUnplug");
    };
    // Plugs every device and waits until each is identified: the times of
    // both, false when one is not identified in time.
    std::vector<Clock::time_point> plugged(static_cast<size_t>(ports));
    std::vector<Clock::time_point> identified(static_cast<size_t>(ports));
    auto round = [&](std::string* why) {
        std::fill(identified.begin(), identified.end(), Clock::time_point{});
        for (int port = 0; port < ports; ++port) {
            // The port takes the device once the round before has let go of it.
            const bool taken = test_support::waitUntil(
                [&] {
                    plugged[size_t(port)] = Clock::now();
                    return engine.hub().plug(port, folders[size_t(port)], why) == 0;
                },
                WAIT_LIMIT);
            if (!taken) {
                return false;
            }
        }
        const Clock::time_point limit = Clock::now() + WAIT_LIMIT;
        for (int waiting = ports; waiting > 0;) {
            for (int port = 0; port < ports; ++port) {
                if (identified[size_t(port)] == Clock::time_point{} && engine.stateOf(port) == "StateWait") {
                    identified[size_t(port)] = Clock::now();
                    --waiting;
                }
            }
            if (Clock::now() > limit) {
                *why = std::to_string(waiting) + " devices not identified";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    };
    // The files are made, as usbsim makes them, before anything is timed.
    std::string why;
    if (!round(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (int port = 0; port < ports; ++port) {
        if (!release(port)) {
            state.SkipWithError("a device was not let go of");
            return;
        }
        if (scanned) {
            writeScannedPageStates(folders[size_t(port)]);
        }
    }
    double each = 0;
    double all = 0;
    double waitingKiB = 0;
    for (auto _ : state) {
        const double before = residentKiB();
        if (!round(&why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        waitingKiB += (residentKiB() - before) / ports;
        for (int port = 0; port < ports; ++port) {
            each += millis(identified[size_t(port)] - plugged[size_t(port)]) / ports;
        }
        const double wall = millis(*std::max_element(identified.begin(), identified.end()) - plugged[0]);
        all += wall;
        state.SetIterationTime(wall / 1000);
        for (int port = 0; port < ports; ++port) {
            if (!release(port)) {
                state.SkipWithError("a device was not let go of");
                return;
            }
        }
    }
    const double rounds = double(state.iterations());
    state.counters["identified_ms"] = each / rounds;
    state.counters["all_identified_ms"] = all / rounds;
    state.counters["waiting_KiB_per_device"] = waitingKiB / rounds;
}

BENCHMARK(BM_PlugToIdentified)
    ->ArgNames({"ports", "scanned"})
    ->ArgsProduct({{1, 8, 20}, {0, 1}})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
