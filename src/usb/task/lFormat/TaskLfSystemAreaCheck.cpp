#include "usb/task/lFormat/TaskLfSystemAreaCheck.h"

#include <string>

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "usb/cfg/CfgTable.h"
#include "usb/sysarea/SystemArea.h"

namespace Tessor::schema {

TaskLfSystemAreaCheck::TaskLfSystemAreaCheck(TASK_TYPE_T type, const std::string& name, int removalCode)
    : BaseTask(type, name), m_removalCode(removalCode)
{
    init();
}

int TaskLfSystemAreaCheck::init()
{
    TESSOR_ASSERT(getType() == TASK_VALIDATE_DATA);
    return 0;
}

int TaskLfSystemAreaCheck::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    init();
    // A run that failed already (a pulled device's copy) keeps its own cause.
    if (event->getErrorCode() != 0) {
        return 0;
    }
    // The controller holds the run's table and the firmware the device
    // boots, given by the run: it reads the flash as it lies, where the
    // firmware booted from a block-mode table reads it grouped.
    Sptr<usb::CfgTable> table = device->getCfgTable();
    TESSOR_ASSERT(table);
    const Sptr<usb::SystemArea> area = usb::SystemArea::read(device, *table, true);
    std::string fault = area->fault();
    if (fault.empty()) {
        fault = area->flashFault(device);
    }
    if (!fault.empty() && device->deviceGone()) {
        // The reads failed for the pull, not for a damaged device.
        return taskResult(event, device->failed(m_removalCode, "reading back the system area the run wrote"));
    }
    if (!fault.empty()) {
        return taskResult(event, usb::SystemArea::refusal(device, fault));
    }
    CPLOG(7, "The system area of %s reads back whole", device->getName());
    return 0;
}

}  // namespace Tessor::schema
