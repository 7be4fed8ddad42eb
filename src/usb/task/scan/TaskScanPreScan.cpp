/*
 * Prepares the scan by building the flash's page-pattern factory and, only at scan priority 2,
 * probing the flash to pick a scan mode. startup runs choosePatterns, which stores the factory on
 * the device before any pre-scan, so later steps can take patterns from it. preScan then loads the
 * scan firmware. For one-sector pages it fixes a whole-block mode; otherwise it scans and lets the
 * engine choose the mode. Every exit hands its result to the event through taskResult.
 */
#include "usb/task/scan/TaskScanPreScan.h"

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "schema/event/BaseEvent.h"
#include "schema/task/TaskResult.h"
#include "usb/profile/FlashInfo.h"
#include "usb/scan/ScanBitmapFactory.h"
#include "usb/scan/ScanGeometry.h"
#include "usb/scan/ScanMode.h"
#include "usb/scan/ScanObjectScanPre.h"

namespace Tessor::schema {

TaskScanPreScan::TaskScanPreScan(TASK_TYPE_T type, const std::string& name) : BaseTask(type, name) {}

int TaskScanPreScan::init()
{
    TESSOR_ASSERT(getType() == TASK_PRE_SCAN);
    return 0;
}

int TaskScanPreScan::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    init();
    return taskResult(event, choosePatterns(device));
}

DeviceResult TaskScanPreScan::choosePatterns(UsbDevice* device)
{
    const usb::ScanGeometry geometry = usb::ScanGeometry::ofDevice(device);
    Sptr<usb::ScanBitmapFactory> patterns = usb::ScanBitmapFactory::create(device, geometry);
    if (!patterns) {
        // The message names the geometry that had no pattern, for example 256 pages per block of
        // normal flash.
        return DeviceResult::failure(DeviceCode::SCAN_BITMAP_FAILED,
                                     "no scan page pattern is known for " + std::to_string(geometry.pagesPerBlock) +
                                         " pages per block of " + (geometry.tlc ? "TLC" : "normal") + " flash");
    }
    device->setScanBitmapFactory(patterns);
    return device->getScanConfig()->getScanPriority() == 2 ? preScan(device, patterns) : DeviceResult::success();
}

DeviceResult TaskScanPreScan::preScan(UsbDevice* device, const Sptr<usb::ScanBitmapFactory>& patterns)
{
    Sptr<usb::ScanObjectScanPre> engine(new usb::ScanObjectScanPre(device, "ScanObjectPreScan"));
    if (DeviceResult loaded = engine->updateCfgAndCode(usb::CMD_SCAN_CODE); !loaded.ok()) {
        CPLOG(3, "ScanObject updateCfg and code failed");
        return loaded;
    }
    const uint32_t started = SystemInfo::getSystemTick();
    // One sector per page skips the probe scan: every block is scanned with the all-pages pattern.
    if (device->getDiskInfo()->getSectorsPerPage() == 1) {
        Sptr<usb::ScanMode> mode(new usb::ScanMode(SCAN_BLOCK_ALL, "LittlePageScanAllBlock"));
        mode->setScanBitmap(patterns->getScanBitmap(SCAN_PAGE_ALL));
        device->setScanMode(mode);
    } else {
        TESSOR_HAND_ON(engine->scan());
        if (device->getFlashInfo()->getChipInfo()->TLC != 0) {
            engine->determineTLCMode();
        } else {
            TESSOR_HAND_ON(engine->determineMode());
        }
    }
    // Both branches must leave a scan mode on the device before the step reports success.
    TESSOR_ASSERT(device->hasScanMode());
    const uint32_t elapsed = SystemInfo::getSystemTick() - started;
    CPLOG(7, " PreScan elasped %d s %d ms", elapsed / 1000, elapsed % 1000);
    return DeviceResult::success();
}

}  // namespace Tessor::schema
