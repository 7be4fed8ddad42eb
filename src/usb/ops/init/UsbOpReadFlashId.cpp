/*
 * Runs the flash-id read for DEV_SIG_READ_FLASH_ID events, then sends the device to the waiting
 * state with a ready signal to the window, or down an error path.
 */
#include "usb/ops/init/UsbOpReadFlashId.h"

#include "schema/base/DeviceCode.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "schema/state/DeviceStateType.h"
#include "usb/task/init/TaskReadFlashId.h"

namespace Tessor::usb {

using namespace schema;

void UsbOpReadFlashId::init()
{
    addTasks(Sptr<BaseTask>(new TaskReadFlashId(TASK_READ_FLASH_ID, "INIT::ScanFlashId")));
}

Sptr<BaseState> UsbOpReadFlashId::process(Sptr<BaseEvent> event)
{
    if (getDeviceEventType(event) != DEV_SIG_READ_FLASH_ID) {
        return noState;
    }
    doCpLog(event);
    runTasks(event);
    // A removal is checked even when the tasks reported no error, so a device that left mid-read
    // goes through failedStep.
    if (event->getErrorCode() != 0 || hasUsbDevice(event)->deviceGone()) {
        return failedStep(event);
    }
    // Only factory runs need flash information; user and login runs reach the wait state without
    // it.
    if (hasUsbDevice(event)->getFlashInfo() ||
        UsbConfiguration::instance()->getCurrentFunction() != FUNCTION_FACTORY) {
        sendUiEvent(event, UI_SIG_READY);
        return lookupDeviceState(event, STATE_WAIT);
    }
    // A factory run lacking flash information goes straight to StateError with NO_FLASH_INFO, not
    // through failedStep.
    event->setError(DeviceResult::failure(DeviceCode::NO_FLASH_INFO, "identifying the flash gave no flash information"));
    return lookupDeviceState(event, STATE_ERROR);
}

}  // namespace Tessor::usb
