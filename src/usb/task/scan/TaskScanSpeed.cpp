/*
 * Chooses the flash access-speed code for the scan. speedCode first maps the run's speed choice to
 * a code. One-sector pages, or priority 2 with more than 64 pages per block, take NO_PROBE, and an
 * explicit choice is kept as it is. Only the automatic choice probes: a short scan at the slowest
 * code finds a good sector. trySpeed then writes, reads back and compares a sample on that sector
 * at each trial code in turn, keeping the first code that passes.
 */
#include "usb/task/scan/TaskScanSpeed.h"

#include <cstring>
#include <optional>

#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "schema/event/BaseEvent.h"
#include "schema/task/TaskResult.h"
#include "usb/scan/SampleFactory.h"
#include "usb/scan/ScanObjectRaw.h"

namespace Tessor::usb {

namespace {

// Indexed by the run's choice: 0 gives AUTOMATIC, 2 gives 0x0101 and 4 gives 0x1313.
constexpr int kSpeedCodes[] = {TaskScanSpeed::AUTOMATIC, 0x0000, 0x0101, 0x1111, 0x1313};
// These are the trial codes in the order they are tried; the first one that passes is kept.
constexpr int kTrials[] = {0x0000, 0x1111, 0x1313};
constexpr int kProbeBlocks = 8;
constexpr int kTrialSample = 2;

}  // namespace

TaskScanSpeed::TaskScanSpeed(schema::TASK_TYPE_T type, const std::string& name) : BaseTask(type, name) {}

int TaskScanSpeed::speedCode(int choice)
{
    // Values outside 0..4 pass through unchanged, so 0x1313 stays 0x1313.
    return choice >= 0 && choice < static_cast<int>(std::size(kSpeedCodes)) ? kSpeedCodes[choice] : choice;
}

int TaskScanSpeed::init()
{
    TESSOR_ASSERT(getType() == schema::TASK_SCAN_SPEED);
    return 0;
}

int TaskScanSpeed::startup(schema::UsbDevice* device, Sptr<schema::BaseEvent> event)
{
    init();
    return schema::taskResult(event, chooseSpeed(device));
}

schema::DeviceResult TaskScanSpeed::chooseSpeed(schema::UsbDevice* device)
{
    Sptr<schema::ScanConfig> settings = device->getScanConfig();
    settings->setScanSpeed(speedCode(settings->getScanSpeed()));
    const schema::DiskInfo& disk = *device->getDiskInfo();
    // For example, priority 2 with 128 pages per block skips the probe even when the choice is
    // automatic.
    if (disk.getSectorsPerPage() == 1 || (settings->getScanPriority() == 2 && disk.getPagesPerBlock() > 64)) {
        settings->setScanSpeed(NO_PROBE);
        CPLOG(7, "Select Speed = %d", NO_PROBE);
        return schema::DeviceResult::success();
    }
    if (settings->getScanSpeed() != AUTOMATIC) {
        CPLOG(7, "Select Speed = %d", settings->getScanSpeed());
        return schema::DeviceResult::success();
    }
    Sptr<ScanObjectSpeed> engine(new ScanObjectSpeed(device, "ScanObject4Speed", kProbeBlocks));
    // The probe scan itself runs at the slowest code, which is set before the table is loaded.
    settings->setScanSpeed(SLOWEST);
    TESSOR_HAND_ON(engine->updateCfgAndCode(CMD_EXTERNAL_AS_SCAN_CODE));
    // A stop or an eject ends the step with its own code.
    TESSOR_HAND_ON(engine->scan());
    if (const std::optional<int> sector = engine->getFirstGoodSector()) {
        for (const int speed : kTrials) {
            if (trySpeed(device, engine, *sector, speed)) {
                return schema::DeviceResult::success();
            }
        }
    }
    // Nothing to try on, or no trial passed: the slowest code stays.
    settings->setScanSpeed(SLOWEST);
    CPLOG(7, "Select Speed = %d", SLOWEST);
    return schema::DeviceResult::success();
}

bool TaskScanSpeed::trySpeed(schema::UsbDevice* device, const Sptr<ScanObjectSpeed>& engine, int sector, int speed)
{
    device->getScanConfig()->setScanSpeed(speed);
    // A trial the device did not take the speed for would pass at the speed before it.
    if (!engine->updateCfgAndCode(CMD_EXTERNAL_AS_SCAN_CODE).ok()) {
        CPLOG(3, "The table with speed 0x%x did not reach disk '%s'", speed, device->getName());
        return false;
    }
    const unsigned char* sample =
        reinterpret_cast<const unsigned char*>(SampleFactory::instance()->getSampleBuffer(kTrialSample, false));
    // A failed erase only fails this trial.
    (void)device->eraseBlocks(sector / device->getDiskInfo()->getSectorsPerBlock(), 1);
    if (device->writeFlashSectors(0, sector, 1, sample) != 0) {
        CPLOG(3, "Write sector failed on disk '%s' with speed as 0x%x", device->getName(), speed);
        return false;
    }
    const unsigned char* read = device->readFlashSectors(0, sector, 1);
    if (read == nullptr) {
        CPLOG(3, "Read Sector failed on disk '%s' with speed as 0x%x", device->getName(), speed);
        return false;
    }
    // On any failure the trial's speed stays in the settings until chooseSpeed sets the next trial
    // or the slowest code.
    if (std::memcmp(read, sample, SECTOR_BYTES) != 0) {
        CPLOG(3, "Data compare failed with speed as 0x%x", speed);
        return false;
    }
    return true;
}

}  // namespace Tessor::usb
