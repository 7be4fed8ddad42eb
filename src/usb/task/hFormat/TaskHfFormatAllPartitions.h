// Formats every partition of the device, then fills partitions with their
// content from the PC: the configured boot files into the first, or each
// partition's own copy folder, switching the device to each later unit.
#pragma once

#include <string>

#include "platform/taval/Taval.h"
#include "schema/task/BaseTask.h"

namespace Tessor::schema {

class PartInfo;

}  // namespace Tessor::schema

namespace Tessor::usb {
class CfgPartition;
}  // namespace Tessor::usb

namespace Tessor::schema {

class TaskHfFormatAllPartitions : public BaseTask {
public:
    static constexpr int COPY_ATTEMPTS = 100;
    static constexpr int COPY_RETRY_MS = 30;
    static constexpr int SETTLE_MS = 500;

    TaskHfFormatAllPartitions(TASK_TYPE_T type, const std::string& name);

    [[nodiscard]] int startup(UsbDevice* device, Sptr<BaseEvent> event) override;
    int init() override;

private:
    // Up to COPY_ATTEMPTS copies of `source` onto `target`, the drive of
    // `device`, until one succeeds; fails with DeviceCode::FILE_COPY_FAILED.
    // A copy the library refuses for good (the device pulled out among the
    // reasons) is not tried again: why is the failure's cause. A stop or an
    // eject of the device ends the copy under way and the attempts at once,
    // with its code.
    static DeviceResult copy(UsbDevice* device, const std::string& source, const std::string& target);
    // A lock the device refuses fails with DeviceCode::LOCK_VOLUME_FAILED:
    // the unit it guards may be no longer this device's.
    [[nodiscard]] static DeviceResult lock(UsbDevice* device, _VOLUME_OP_T operation, int partition);
    // An unlock the device refuses is only logged: the units stay as they
    // were written. One that meets the device gone fails with
    // DeviceCode::UNLOCK_VOLUME_FAILED: the run ends on no device.
    [[nodiscard]] static DeviceResult unlock(UsbDevice* device, const std::string& step);
    // What follows the format: the volume unlocked, then each unit's
    // content; the first failure.
    [[nodiscard]] static DeviceResult fillUnits(UsbDevice* device, const Sptr<usb::CfgPartition>& partitions);
};

}  // namespace Tessor::schema
