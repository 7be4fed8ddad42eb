// A copy folder of N files named alike ("file number N with a long name.txt",
// whose first characters all share one short-name basis) copied onto a
// simulated device's 1 GiB FAT32 volume, made afresh by mkfs.fat before each
// copy, and read back: its wall time, and per entry ("us_per_entry"), which
// stays about the same from 600 to 10,000 entries when the time grows
// linearly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TavalTestSupport.h"
#include "platform/taval/DeviceDescription.h"

namespace {

constexpr int64_t kSectors = 2097152;  // 1 GiB

void BM_CopyNamesAlike(benchmark::State& state) {
    const int64_t files = state.range(0);
    const taval_test::TempFolder folder;
    const std::string copy = folder.file("copy");
    std::filesystem::create_directories(copy);
    for (int64_t i = 0; i < files; ++i) {
        std::ofstream(copy + "/file number " + std::to_string(i) + " with a long name.txt") << i;
    }
    const std::string device =
        taval_test::makeDevice(folder.path(), "BENCH", {{"Device.LogicalSectors", std::to_string(kSectors)}});
    taval_test::Engine engine(1);
    std::string error;
    if (engine.hub().plug(0, device, &error) != 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string format =
        "mkfs.fat -F 32 " + device + "/" + Tessor::taval::LOGICAL_FILE + " >/dev/null 2>&1";
    double total = 0;
    for (auto _ : state) {
        if (std::system(format.c_str()) != 0) {
            state.SkipWithError("mkfs.fat failed");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const int copied = copyDirectory2Flash(copy.c_str(), "SIMBENCH:", 1);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        total += took;
        if (copied == 0) {
            state.SkipWithError(getCopyRefusal());
            break;
        }
    }
    state.counters["us_per_entry"] = total * 1e6 / double(files * int64_t(state.iterations()));
}

BENCHMARK(BM_CopyNamesAlike)->Arg(600)->Arg(2600)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
