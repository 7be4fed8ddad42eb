// The access-speed probe: replaces the run's speed choice by its speed code,
// and for the automatic choice tries the codes on the first good sector.
#pragma once

#include "schema/base/DeviceResult.h"
#include "schema/task/BaseTask.h"

namespace Tessor::usb {

class ScanObjectSpeed;

class TaskScanSpeed : public schema::BaseTask {
public:
    static constexpr int AUTOMATIC = 0xFFFF;
    static constexpr int SLOWEST = 0x1313;
    static constexpr int NO_PROBE = 0x1111;

    TaskScanSpeed(schema::TASK_TYPE_T type, const std::string& name);

    // The speed code of a run's speed choice (0 automatic, 1 fastest to 4
    // slowest); any other value is taken as a code already.
    static int speedCode(int choice);

    [[nodiscard]] int startup(schema::UsbDevice* device, Sptr<schema::BaseEvent> event) override;
    int init() override;

private:
    // The speed code chosen, from a probe when the choice is automatic.
    static schema::DeviceResult chooseSpeed(schema::UsbDevice* device);
    // Whether the sample reads back as written on the good sector `sector`
    // with the speed code, which stays the run's when it does.
    [[nodiscard]] static bool trySpeed(schema::UsbDevice* device, const Sptr<ScanObjectSpeed>& engine, int sector,
                                       int speed);
};

}  // namespace Tessor::usb
