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
        shared_delay(200);
    }
    m_cmdData = usb::CodeFactory::commonCommand(key);
    if (!m_cmdData) {
        device->noteFailure("the station has no such firmware image");
    }
    if (!m_cmdData || m_cmdData->writeFlash(device) != 0) {
        return taskResult(event, device->failed(DeviceCode::SCAN_CODE_DOWNLOAD_FAILED,
                                                key == CMD_SCAN_CODE                 ? "downloading the scan firmware"
                                                : key == CMD_EXTERNAL_AS_SCAN_CODE ? "downloading the firmware for the low format"
                                                                                   : "downloading the firmware for the high format"));
    }
    return 0;
}

}  // namespace Tessor::schema
