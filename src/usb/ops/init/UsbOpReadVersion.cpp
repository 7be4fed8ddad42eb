/*
 * Runs the first init step. It reads the device info, then downloads the configuration table to
 * RAM and then the scan code. On success it hands the same event on to the flash-id read.
 */
#include "usb/ops/init/UsbOpReadVersion.h"

#include "schema/device/UsbDevice.h"
#include "usb/task/init/TaskCfgTableDown.h"
#include "usb/task/init/TaskReadVersion.h"
#include "usb/task/init/TaskScanCodeDownload.h"

namespace Tessor::usb {

using namespace schema;

void UsbOpReadVersion::init()
{
    addTasks(Sptr<BaseTask>(new TaskReadVersion(TASK_READ_VERSION, "INIT::ReadDevInfo")));
    addTasks(Sptr<BaseTask>(new TaskCfgTableDown(TASK_CFG_TABLE_TO_RAM, "INIT::CfgTable2Ram")));
    addTasks(Sptr<BaseTask>(new TaskScanCodeDownload(TASK_SCAN_CODE_DOWNLOAD, "INIT::DownLoadUDiskCode)")));
}

Sptr<BaseState> UsbOpReadVersion::process(Sptr<BaseEvent> event)
{
    if (getDeviceEventType(event) != DEV_SIG_READ_VERSION) {
        return noState;
    }
    doCpLog(event);
    runTasks(event);
    // A device gone from its port takes the failure path even when no error code was set.
    if (event->getErrorCode() != 0 || hasUsbDevice(event)->deviceGone()) {
        return failedStep(event);
    }
    // Returning noState after retyping keeps the device in its state, so UsbOpReadFlashId, which
    // accepts only this type, can handle the event.
    isDeviceEvent(event)->setType(DEV_SIG_READ_FLASH_ID);
    return noState;
}

}  // namespace Tessor::usb
