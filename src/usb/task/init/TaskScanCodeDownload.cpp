/*
 * Downloads one firmware image from the CodeFactory into the device. The task type picks the image
 * for the low format or for the high format, and any other type gets the scan firmware. The result
 * is tagged with the step it belongs to.
 */
#include "usb/task/init/TaskScanCodeDownload.h"

#include "platform/orrin/Orrin.h"
#include "schema/base/DeviceCode.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "usb/cfg/CodeFactory.h"

namespace Tessor::schema {

TaskScanCodeDownload::TaskScanCodeDownload(TASK_TYPE_T type, const std::string& name) : BaseTask(type, name)
{
    init();
}

int TaskScanCodeDownload::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    CMD_COMMON_T key = CMD_SCAN_CODE;
    if (getType() == TASK_LF_CODE_DOWNLOAD) {
        key = CMD_EXTERNAL_AS_SCAN_CODE;
    } else if (getType() == TASK_HF_CODE_DOWNLOAD) {
        key = CMD_EXTERNAL_4_HIGH_FORMAT;
    } else {
        // Only the scan firmware download waits 200 ms first.
        shared_delay(200);
    }
    m_cmdData = usb::CodeFactory::commonCommand(key);
    // When the station has no image for the chosen key, the task fails with
    // SCAN_CODE_DOWNLOAD_FAILED. The context added below follows the key, so any other task type
    // is described as the scan download.
    const DeviceResult sent = m_cmdData ? m_cmdData->writeFlash(device)
                                        : DeviceResult::failure(DeviceCode::SCAN_CODE_DOWNLOAD_FAILED,
                                                                "the station has no such firmware image");
    return taskResult(event, sent.within(key == CMD_SCAN_CODE                 ? "downloading the scan firmware"
                                         : key == CMD_EXTERNAL_AS_SCAN_CODE ? "downloading the firmware for the low format"
                                                                            : "downloading the firmware for the high format"));
}

}  // namespace Tessor::schema
