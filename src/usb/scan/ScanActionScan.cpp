#include "usb/scan/ScanActionScan.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "platform/taval/Taval.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/BitRange.h"
#include "usb/scan/PatternBlock.h"
#include "usb/scan/ScanLimits.h"
#include "usb/scan/ScanMode.h"
#include "usb/scan/ScanObject.h"
#include "usb/scan/ScanStop.h"
#include "schema/base/UsbConfiguration.h"

namespace Tessor::usb {

using schema::DeviceResult;

namespace {

// Where the result bits of one vendor read land in the device-wide bitmap,
// by the plane layout.
struct ResultSpread {
    int64_t planes = 1;
    int64_t ganged = 1;  // interleaves x chips
    int64_t units = 1;   // planes x interleaves x chips
    int64_t perBlock = 0;
    int perPage = 0;
    int64_t total = 0;
    int64_t jump = 0;
    int repeat = 0;

    // Clears the bit of every sector the read at `sector` reports good; the
    // first unit past the end of the flash (a block count that the stride
    // does not divide), where nothing is recorded.
    std::optional<int64_t> apply(const unsigned char* result, int64_t sector, unsigned char* bitmap) const
    {
        std::optional<int64_t> pastEnd;
        const int64_t r = sector % (perBlock * units);
        const int64_t base = (sector - r) / ganged + r / units;
        // Divided once, not per unit: the bitmap's bytes might be these fields.
        const int64_t laneSpan = total / ganged;
        for (int64_t t = 0; t < repeat; ++t) {
            const int64_t step = base + (t * jump * planes) / units;
            for (int64_t k = 0; k < ganged; ++k) {
                for (int64_t m = 0; m < planes; ++m) {
                    const int64_t target = step + k * laneSpan + m * perBlock;
                    if (target >= total) {
                        pastEnd = pastEnd.value_or(target);
                        continue;
                    }
                    // A lane that does not start on a page boundary (three
                    // planes or interleaves) names the page its unit falls
                    // in, as the firmware does.
                    const int64_t first = target - target % perPage;
                    const int64_t source = (t * units + k * planes + m) * perPage;
                    for (int i = 0; i < perPage; ++i) {
                        if (!BitRange::test(result, source + i)) {
                            BitRange::clear(bitmap, first + i);
                        }
                    }
                }
            }
        }
        return pastEnd;
    }
};

}  // namespace

ScanActionScan::ScanActionScan(ScanObject* engine, const std::string& name, _SCAN_ACTION_TYPE type)
    : ScanAction(engine, name, type)
{
    init();
}

int ScanActionScan::myInit()
{
    m_workLength = SECTOR_BYTES;
    return 0;
}

DeviceResult ScanActionScan::myScan(int reading)
{
    if (m_type == SCAN_ACTION_PRESCAN) {
        return ScanAction::myScan(reading);
    }
    schema::UsbDevice* device = getDevice();
    TESSOR_ASSERT(device != nullptr);
    Sptr<ScanMode> mode = m_engine->getScanMode();
    TESSOR_ASSERT(mode);
    const ScanPlaneLayout layout = m_engine->getTable().getPlaneLayout();
    const schema::DiskInfo& disk = *device->getDiskInfo();
    ResultSpread spread;
    spread.planes = layout.planes;
    spread.ganged = static_cast<int64_t>(layout.interleaves) * layout.chips;
    spread.units = layout.factor();
    spread.perBlock = disk.getSectorsPerBlock();
    spread.perPage = disk.getSectorsPerPage();
    spread.total = static_cast<int64_t>(disk.getTotalSectors());
    const uint32_t started = schema::SystemInfo::getSystemTick();

    std::vector<unsigned char> result(2048, 0xFF);
    // Every sector failed until a read reports it good.
    std::vector<unsigned char> bitmap(static_cast<size_t>(ceilDivide(spread.total, 8)), 0xFF);
    if (isSmallPageFirmware(device)) {
        spread.jump = spread.perPage * spread.units;
        m_repeat = spread.units > 1 ? disk.getPagesPerBlock()
                                    : kScanResultBits / static_cast<int>(spread.perPage * spread.units);
    } else {
        spread.jump = spread.perBlock * std::max(mode->getRepeatStep(), 1) * spread.units;
        m_repeat = mode->getRepeatTime();
    }
    // Every result bit must fit in the transfer of one vendor read.
    m_repeat = std::min(m_repeat, maxRepeat(layout, spread.perPage));
    spread.repeat = m_repeat;

    PatternBlock pattern(device);
    bool reportedPastEnd = false;
    const int64_t groupSectors = layout.chips * static_cast<int64_t>(disk.getBlocksPerChip()) * spread.perBlock;
    for (const int s : m_engine->getScanSectors()) {
        TESSOR_HAND_ON(stopAsked(*device, "reading the scan results"));
        if (!pattern.send(s, groupSectors, 2, static_cast<int>(spread.jump), m_repeat, result.data())) {
            CPLOG(3, "Read Bitmap of scan sector for device %s failed", device->getName());
            return device->failed(schema::DeviceCode::ACCESS_FAILED, "reading the scan results");
        }
        if (const std::optional<int64_t> pastEnd = spread.apply(result.data(), s, bitmap.data());
            pastEnd && !reportedPastEnd) {
            CPLOG(7, "total chipNO=%d,block =%d,Block =%d", disk.getChipsPerDisk(), disk.getBlocksPerChip(),
                  disk.getTotalBlocks());
            CPLOG(3, "sectorNo(%lld) is bigger than the totalSectors(%lld)", static_cast<long long>(*pastEnd),
                  static_cast<long long>(spread.total));
            reportedPastEnd = true;
        }
        m_engine->countRead();
    }
    DeviceResult updated = m_engine->updateBitmap(bitmap.data(), 0);
    // A copy for diagnosis only.
    (void)usbWriteFile(schema::UsbConfiguration::instance()->getOutputPath("ScanBitmap").c_str(), bitmap.data(), static_cast<int>(bitmap.size()), 0);
    const uint32_t elapsed = schema::SystemInfo::getSystemTick() - started;
    CPLOG(7, "Read Scan elasped %d s %d ms", static_cast<int>(elapsed / 1000), static_cast<int>(elapsed % 1000));
    return updated;
}

unsigned char* ScanActionScan::readScanAddress(Sptr<schema::BaseAddress> address, int /*reading*/)
{
    TESSOR_ASSERT(m_engine->getScanMode());
    CPLOG(7, "read sector NO %d", address->getPhyAddress());
    return readPageUnits(address);
}

DeviceResult ScanActionScan::compareScanAddress(Sptr<schema::BaseAddress> address, int /*reading*/)
{
    return handToEngine(address);
}

}  // namespace Tessor::usb
