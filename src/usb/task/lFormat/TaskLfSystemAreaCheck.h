// The last step of every run that writes the flash (a factory or user run,
// a login run's password change): the device as the run leaves it is read
// as a user or login run's plug reads it, through the firmware and table it
// boots with, and checked whole the same way. A device that plug would
// refuse is failed with the plug's code and cause, not reported built; one
// that left its port, with the code its run gives a removal there.
#pragma once

#include "schema/task/BaseTask.h"

namespace Tessor::schema {

class TaskLfSystemAreaCheck : public BaseTask {
public:
    // `removalCode`: the code a device gone from its port fails the run with.
    TaskLfSystemAreaCheck(TASK_TYPE_T type, const std::string& name, int removalCode);

    [[nodiscard]] int startup(UsbDevice* device, Sptr<BaseEvent> event) override;
    int init() override;

private:
    int m_removalCode;
};

}  // namespace Tessor::schema
