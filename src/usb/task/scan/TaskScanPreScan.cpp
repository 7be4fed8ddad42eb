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
    const usb::ScanGeometry geometry = usb::ScanGeometry::ofDevice(device);
    Sptr<usb::ScanBitmapFactory> patterns = usb::ScanBitmapFactory::create(device, geometry);
    if (!patterns) {
        return taskResult(event, DeviceResult::failure(DeviceCode::SCAN_BITMAP_FAILED,
                                                       "no scan page pattern is known for " +
                                                           std::to_string(geometry.pagesPerBlock) + " pages per block"
                                                           " of " + (geometry.tlc ? "TLC" : "normal") + " flash"));
    }
    device->setScanBitmapFactory(patterns);
    if (device->getScanConfig()->getScanPriority() != 2) {
        return 0;
    }
    Sptr<usb::ScanObjectScanPre> engine(new usb::ScanObjectScanPre(device, "ScanObjectPreScan"));
    if (const DeviceResult loaded = engine->updateCfgAndCode(usb::CMD_SCAN_CODE); !loaded.ok()) {
        CPLOG(3, "ScanObject updateCfg and code failed");
        return taskResult(event, loaded);
    }
    const uint32_t started = SystemInfo::getSystemTick();
    if (device->getDiskInfo()->getSectorsPerPage() == 1) {
        Sptr<usb::ScanMode> mode(new usb::ScanMode(SCAN_BLOCK_ALL, "LittlePageScanAllBlock"));
        mode->setScanBitmap(patterns->getScanBitmap(SCAN_PAGE_ALL));
        device->setScanMode(mode);
    } else {
        if (const DeviceResult scanned = engine->scan(); !scanned.ok()) {
            return taskResult(event, scanned);
        }
        const bool tlc = device->getFlashInfo()->getChipInfo()->TLC != 0;
        if ((tlc ? engine->determineTLCMode() : engine->determineMode()) < 0) {
            return taskResult(event, DeviceResult::failure(DeviceCode::PRESCAN_FAILED,
                                                           "the pre-scan found no mode the flash reads back in"));
        }
    }
    TESSOR_ASSERT(device->hasScanMode());
    const uint32_t elapsed = SystemInfo::getSystemTick() - started;
    CPLOG(7, " PreScan elasped %d s %d ms", elapsed / 1000, elapsed % 1000);
    return 0;
}

}  // namespace Tessor::schema
