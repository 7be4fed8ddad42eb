// The high-level format of a 16 GiB FAT32 unit on a simulated device (timing
// model off) against mkfs.fat -F 32 on a sparse image file of the same size,
// timed in the same run; "ratio" is the tool's time over mkfs.fat's.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/orrin/Orrin.h"
#include "platform/taval/Hub.h"
#include "platform/taval/Taval.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/FileSystemFactory.h"
#include "schema/device/PartInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/ops/UsbProduction.h"

namespace {

// 33,554,432 sectors of 512 bytes are 16 GiB.
constexpr uint32_t kSectors = 33554432;  // 16 GiB

// Every event is freed and ignored; the benchmark takes its device record from the hub instead.
int dropEvent(DEVICE_INIT_T*, DEVICE_EVENT_T* event) {
    shared_free(event);
    return 0;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_FormatFat32Of16GiB(benchmark::State& state) {
    using namespace Tessor::schema;
    std::string pattern = (std::filesystem::temp_directory_path() / "hformat-bench-XXXXXX").string();
    const std::string dir = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(dir + "/d");
    // The flash is tiny (one chip of 64 blocks), but LogicalSectors makes the volume the full 16
    // GiB.
    std::ofstream(dir + "/d/device.ini") << "[Device]\nVariant=6716\nDrive=BENCH\nChips=1\nBlocksPerChip=64\n"
                                            "PagesPerBlock=16\nSectorsPerPage=4\nLogicalSectors="
                                         << kSectors << "\n";
    DEVICE_MGR_T mgr{};
    DEVICE_INIT_T init{};
    init.deviceCount = 1;
    init.callback = dropEvent;
    std::string error;
    // Nothing can be measured without the plugged device, so any setup failure ends the process.
    if (initDevices(&mgr, &init) != 0 || Tessor::taval::Hub::of(&mgr)->plug(0, dir + "/d", &error) != 0) {
        std::abort();
    }
    UsbConfiguration::instance("");
    UsbConfiguration::instance()->setChipSet("6716");
    Tessor::usb::installUsbProduction();
    UsbDevice device(nullptr, 0, "UDISK-0");
    // The device object works on port 0's record in the simulated hub.
    device.setDev(Tessor::taval::Hub::of(&mgr)->port(0)->record());
    const std::string image = dir + "/mkfs.img";
    double mkfs = 0;
    double tool = 0;
    for (auto _ : state) {
        // A fresh partition of all kSectors each iteration; 33,554,432 fits in an int.
        Sptr<PartInfo> part(new PartInfo(static_cast<int>(kSectors)));
        FileSystemFactory factory(&device);
        auto start = std::chrono::steady_clock::now();
        const bool formatted = factory.formatOnePartition(part).ok();
        const double t = seconds(start);
        if (!formatted) {
            state.SkipWithError("format failed");
            break;
        }
        // The image is recreated each time as an empty file grown to 16 GiB, so it stays sparse
        // and mkfs.fat never sees an earlier format.
        std::filesystem::remove(image);
        std::ofstream{image};
        std::filesystem::resize_file(image, uint64_t(kSectors) * 512);
        start = std::chrono::steady_clock::now();
        const int status = std::system(("mkfs.fat -F 32 " + image + " >/dev/null 2>&1").c_str());
        const double m = seconds(start);
        if (status != 0) {
            state.SkipWithError("mkfs.fat failed");
            break;
        }
        tool += t;
        mkfs += m;
        // Only the tool's format is the iteration time; mkfs.fat's time goes only into the
        // counters.
        state.SetIterationTime(t);
    }
    // kAvgIterations divides each sum by the iteration count, giving seconds per format.
    state.counters["tool_s"] = benchmark::Counter(tool, benchmark::Counter::kAvgIterations);
    state.counters["mkfs_s"] = benchmark::Counter(mkfs, benchmark::Counter::kAvgIterations);
    // The ratio is 0 when no mkfs.fat run took time, which avoids a division by zero.
    state.counters["ratio"] = mkfs > 0 ? tool / mkfs : 0;
    destoryDevices(&mgr);
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_FormatFat32Of16GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
