// The full scan of a large simulated device through the tool's device object:
// wall time with the timing model off (the host's and the simulator's own
// work), and with the realistic timing model on, against the device time the
// model charges for the same commands.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/orrin/Orrin.h"
#include "platform/taval/Hub.h"
#include "platform/taval/TimingModel.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CodeFactory.h"
#include "usb/ops/UsbProduction.h"
#include "usb/profile/FlashInfo.h"
#include "usb/scan/SampleFactory.h"
#include "usb/scan/ScanBitmapFactory.h"
#include "usb/scan/ScanMode.h"
#include "usb/scan/ScanObjectScan.h"

namespace {

using namespace Tessor;

// Written by the event callback and read after the plug's events are delivered; it holds the
// record of the last plugged device.
std::atomic<_USB_DEVICE_T*> g_record{nullptr};

// Keeps the device of a plug-in event; every event, of any kind, is freed here.
int onEvent(DEVICE_INIT_T* /*init*/, DEVICE_EVENT_T* event)
{
    if (event->kind == HW_EVT_PLUG_IN) {
        g_record = event->device;
    }
    shared_free(event);
    return 0;
}

// One chip of `blocks` blocks, 64 pages of 4 sectors (1 GiB per 8192 blocks).
class Station {
public:
    // Each step aborts on failure, because a half-built station cannot be scanned.
    Station(int blocks, bool timing) : m_blocks(blocks)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "scanbench-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data());
        // One chip of `blocks` blocks; 8192 × 64 pages × 4 sectors × 512 bytes is 1 GiB.
        std::ofstream(m_folder + "/device.ini") << "[Device]\nVariant=6716\nDrive=BENCH\nChips=1\nBlocksPerChip="
                                                << blocks << "\nPagesPerBlock=64\nSectorsPerPage=4\nTiming="
                                                << (timing ? "realistic" : "off") << "\n";
        // 4096 bytes of 0x5A serve as the scan code image.
        std::ofstream(m_folder + "/code.bin", std::ios::binary) << std::string(4096, '\x5A');
        schema::UsbConfiguration::instance("");
        schema::UsbConfiguration* config = schema::UsbConfiguration::instance();
        config->setChipSet("6716");
        config->addScanCodeImage("6716", m_folder + "/code.bin");
        // The firmware images load from the station's working folder.
        std::filesystem::create_directories(m_folder + "/releases/code");
        std::ofstream(m_folder + "/releases/code/VOR_MP3_Code.img", std::ios::binary) << std::string(4096, '\x5A');
        // The old working folder is restored in the destructor; the factory below loads its images
        // from the new one.
        m_before = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
        if (!usb::CodeFactory::init().ok()) {
            std::abort();
        }
        // A sample file is made only if no sample instance exists yet, so a later station reuses
        // the first one's.
        if (usb::SampleFactory::instance() == nullptr && !usb::SampleFactory::init(m_folder + "/sample.bin", 1).ok()) {
            std::abort();
        }
        m_init.deviceCount = 1;
        m_init.callback = onEvent;
        // Cleared before the plug so a record left by an earlier station is not taken for this
        // one.
        g_record = nullptr;
        if (initDevices(&m_mgr, &m_init) != 0) {
            std::abort();
        }
        taval::Hub* hub = taval::Hub::of(&m_mgr);
        std::string error;
        if (hub->plug(0, m_folder, &error) != 0) {
            std::abort();
        }
        // After this, onEvent has stored the record that setDev reads below.
        hub->waitEventsDelivered();
        Tessor::usb::installUsbProduction();
        m_device = new schema::UsbDevice(nullptr, 0, "BENCH-0");
        m_device->setDev(g_record.load());
        // The flash info repeats the geometry written to device.ini: one chip, `blocks` blocks, 64
        // pages, 4 sectors.
        Sptr<usb::FlashInfo> flash(new usb::FlashInfo());
        flash->setChipsPerDisk(1);
        flash->getChipInfo()->BlockPerChip = blocks;
        flash->getChipInfo()->PagePerBlock = 64;
        flash->getChipInfo()->SectorPerPage = 4;
        m_device->setFlashInfo(flash);
        if (m_device->readVersionInfo() == nullptr) {
            std::abort();
        }
        Sptr<schema::ConfigInfo> settings(new schema::ConfigInfo());
        Sptr<schema::ScanConfig> scan(new schema::ScanConfig(m_device, "ScanConfig"));
        scan->setScanLevel(1);
        scan->setScanPriority(2);
        settings->setScanConfig(scan);
        if (!m_device->setConfigInfo(settings).ok()) {
            std::abort();
        }
        m_device->setCfgTable(Sptr<usb::CfgTable>(new usb::CfgTable(m_device, "ConfigTable", usb::CFG_TABLE_DEVICE)));
        Sptr<usb::ScanBitmapFactory> patterns = usb::ScanBitmapFactory::create(m_device);
        if (!patterns) {
            std::abort();
        }
        m_device->setScanBitmapFactory(patterns);
        // Every block is scanned with the pattern bitmap that covers every page.
        Sptr<usb::ScanMode> mode(new usb::ScanMode(SCAN_BLOCK_ALL, "OptimizedScanBlockMode"));
        mode->setScanBitmap(patterns->getScanBitmap(SCAN_PAGE_ALL));
        m_device->setScanMode(mode);
    }
    // The device object goes before the device manager it uses. The working folder is restored
    // before the station's folder is removed.
    ~Station()
    {
        delete m_device;
        destoryDevices(&m_mgr);
        delete usb::CodeFactory::instance();
        std::filesystem::current_path(m_before);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    // Seconds of wall time of one scan; `modelled` gets the device time the
    // timing model charges for its erase and pattern commands.
    double scanOnce(double* modelled)
    {
        // A new scan object for each call; its configuration and code update happen before the
        // clock starts, so only the scan itself is timed.
        Sptr<usb::ScanObjectScan> engine(new usb::ScanObjectScan(m_device, "ScanObject4ScanCode"));
        if (!engine->updateCfgAndCode(usb::CMD_SCAN_CODE).ok()) {
            std::abort();
        }
        const auto start = std::chrono::steady_clock::now();
        if (!engine->scan().ok()) {
            std::abort();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The modelled time is one charge with m_blocks in the third argument, plus two charges
        // per scanned sector. Both of those take the mode's repeat time; the second also takes
        // VENDOR_READ_LENGTH.
        const int64_t commands = static_cast<int64_t>(engine->getScanSectors().size());
        const int64_t units = engine->getScanMode()->getRepeatTime();
        const int64_t us = taval::TimingModel::cost(0, 0, m_blocks, 0) +
                           commands * taval::TimingModel::cost(0, units, 0, 0) +
                           commands * taval::TimingModel::cost(units, 0, 0, schema::UsbDevice::VENDOR_READ_LENGTH);
        *modelled = static_cast<double>(us) / 1e6;
        return wall;
    }

private:
    int m_blocks;
    std::string m_folder;
    std::filesystem::path m_before;
    DEVICE_MGR_T m_mgr{};
    DEVICE_INIT_T m_init{};
    schema::UsbDevice* m_device = nullptr;
};

void BM_FullScanTimingOff(benchmark::State& state)
{
    schema::setLogLevel(3);
    // The argument is in GiB: 4 gives 32,768 blocks.
    Station station(static_cast<int>(state.range(0)) * 8192, false);
    double modelled = 0;
    for (auto _ : state) {
        // Each scan overwrites `modelled`, so the counter holds the last scan's value.
        state.SetIterationTime(station.scanOnce(&modelled));
    }
    state.counters["modelled_device_s"] = modelled;
}

// The timing model sleeps the charged time scaled by TIME_SCALE (default
// 0.05): wall time against the scaled device time shows what the host adds.
void BM_FullScanRealisticTiming(benchmark::State& state)
{
    schema::setLogLevel(3);
    const char* scale = std::getenv("TIME_SCALE");
    // Without TIME_SCALE the scale is 0.05; a value atof cannot read becomes 0.
    sharedSetTimeScale(scale != nullptr ? std::atof(scale) : 0.05);
    Station station(static_cast<int>(state.range(0)) * 8192, true);
    double modelled = 0;
    double wall = 0;
    for (auto _ : state) {
        wall = station.scanOnce(&modelled);
        state.SetIterationTime(wall);
    }
    // With Iterations(1), `wall` is the single scan. For example, a wall of 1.2 s against a scaled
    // 1.0 s gives a host share of 20 %.
    const double scaled = modelled * sharedGetTimeScale();
    state.counters["scaled_device_s"] = scaled;
    state.counters["host_share_pct"] = 100.0 * (wall - scaled) / scaled;
    // The scale is set back to 1.0 so that later benchmarks in the process are not scaled.
    sharedSetTimeScale(1.0);
}

}  // namespace

// One iteration each, because a full scan of a 4 or 16 GiB device is long.
BENCHMARK(BM_FullScanTimingOff)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FullScanRealisticTiming)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
