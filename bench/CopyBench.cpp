// Copy folders of N files onto a simulated device's 1 GiB FAT32 volume, made
// afresh by mkfs.fat before each copy, and read back. Names alike ("file
// number N with a long name.txt", which share one short-name basis) and
// names of distinct bases that are cut alike for their tails ("ab000123
// long name.txt") each cost about the same per entry from a few thousand
// entries to twenty thousand when the copy's cost grows linearly: per entry
// the wall time ("us_per_entry"), the processor time of the station
// ("cpu_us_per_entry") and of the read-back tool ("tool_cpu_us_per_entry").
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "TavalTestSupport.h"
#include "platform/taval/DeviceDescription.h"

namespace {

constexpr int64_t kSectors = 2097152;  // 1 GiB

// Processor time used so far by the process itself or by the children it
// waited for, in seconds.
double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void copyNames(benchmark::State& state, const std::function<std::string(int64_t)>& name) {
    const int64_t files = state.range(0);
    const taval_test::TempFolder folder;
    const std::string copy = folder.file("copy");
    std::filesystem::create_directories(copy);
    for (int64_t i = 0; i < files; ++i) {
        std::ofstream(copy + "/" + name(i)) << i;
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
    double cpu = 0;
    double toolCpu = 0;
    for (auto _ : state) {
        if (std::system(format.c_str()) != 0) {
            state.SkipWithError("mkfs.fat failed");
            break;
        }
        const double ownBefore = cpuSeconds(RUSAGE_SELF);
        const double toolBefore = cpuSeconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        const int copied = copyDirectory2Flash(copy.c_str(), "SIMBENCH:", 1);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += cpuSeconds(RUSAGE_SELF) - ownBefore;
        toolCpu += cpuSeconds(RUSAGE_CHILDREN) - toolBefore;
        state.SetIterationTime(took);
        total += took;
        if (copied == 0) {
            state.SkipWithError(getCopyRefusal());
            break;
        }
    }
    const double entries = double(files * int64_t(state.iterations()));
    state.counters["us_per_entry"] = total * 1e6 / entries;
    state.counters["cpu_us_per_entry"] = cpu * 1e6 / entries;
    state.counters["tool_cpu_us_per_entry"] = toolCpu * 1e6 / entries;
}

void BM_CopyNamesAlike(benchmark::State& state) {
    copyNames(state, [](int64_t i) { return "file number " + std::to_string(i) + " with a long name.txt"; });
}

void BM_CopyDistinctBases(benchmark::State& state) {
    copyNames(state, [](int64_t i) {
        char base[16];
        std::snprintf(base, sizeof base, "ab%06lld", static_cast<long long>(i));
        return std::string(base) + " long name.txt";
    });
}

BENCHMARK(BM_CopyNamesAlike)->Arg(600)->Arg(2600)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CopyDistinctBases)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
