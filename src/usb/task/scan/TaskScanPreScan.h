// Makes the device's page-pattern factory and, at scan priority 2, runs the
// pre-scan that chooses the full scan's mode.
#pragma once

#include "schema/base/DeviceResult.h"
#include "schema/task/BaseTask.h"

namespace Tessor::usb {
class ScanBitmapFactory;
}

namespace Tessor::schema {

class TaskScanPreScan : public BaseTask {
public:
    TaskScanPreScan(TASK_TYPE_T type, const std::string& name);

    [[nodiscard]] int startup(UsbDevice* device, Sptr<BaseEvent> event) override;
    int init() override;

private:
    // Gives the device its page patterns and, at priority 2, its scan mode.
    static DeviceResult choosePatterns(UsbDevice* device);
    static DeviceResult preScan(UsbDevice* device, const Sptr<usb::ScanBitmapFactory>& patterns);
};

}  // namespace Tessor::schema
