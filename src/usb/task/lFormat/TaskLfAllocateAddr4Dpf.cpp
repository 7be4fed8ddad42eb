/*
 * Task step that has the device's photo-frame part allocate its flash addresses; a failed
 * allocation is logged and reported on the event.
 */
#include "usb/task/lFormat/TaskLfAllocateAddr4Dpf.h"

#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "usb/dpf/DpfDevice.h"

namespace Tessor::schema {

TaskLfAllocateAddr4Dpf::TaskLfAllocateAddr4Dpf(TASK_TYPE_T type, const std::string& name) : BaseTask(type, name)
{
    init();
}

int TaskLfAllocateAddr4Dpf::init()
{
    // Checks only the task type; the constructor and startup both call it.
    TESSOR_ASSERT(getType() == TASK_ALLOCATE_DPF);
    return 0;
}

int TaskLfAllocateAddr4Dpf::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    init();
    DpfDevice* dpf = device->getDpfDevice();
    TESSOR_ASSERT(dpf != nullptr);
    // On failure, taskResult reports the cause; on success, startup returns 0 and reports nothing.
    if (const DeviceResult allocated = dpf->allocateAddress(); !allocated.ok()) {
        CPLOG(3, "DPF Address Allocation Failed: %s", allocated.cause().c_str());
        return taskResult(event, allocated);
    }
    return 0;
}

}  // namespace Tessor::schema
