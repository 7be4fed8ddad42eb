// Reads back what the factory run's writer put on the flash, copy by copy
// with the one check, and the index tables after each; fails on the first
// difference. The device's table then holds the run's model again, for the
// high format.
#pragma once

#include "schema/task/BaseTask.h"

namespace Tessor::schema {

class TaskLfValidateFlashData : public BaseTask {
public:
    TaskLfValidateFlashData(TASK_TYPE_T type, const std::string& name);

    [[nodiscard]] int startup(UsbDevice* device, Sptr<BaseEvent> event) override;
    int init() override;

private:
    static DeviceResult checkCopies(UsbDevice* device);
};

}  // namespace Tessor::schema
