#include "usb/task/init/TaskReadFlashId.h"

#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "usb/profile/ProfileFlash.h"
#include "usb/sysarea/SystemArea.h"

namespace Tessor::schema {

TaskReadFlashId::TaskReadFlashId(TASK_TYPE_T type, const std::string& name) : BaseTask(type, name) { init(); }

int TaskReadFlashId::init()
{
    TESSOR_ASSERT(getType() == TASK_READ_FLASH_ID);
    return 0;
}

int TaskReadFlashId::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    init();
    usb::ProfileFlash profile;
    if (const DeviceResult identified = profile.parseFlashId(device); !identified.ok()) {
        return taskResult(event, identified.within("identifying the flash"));
    }
    CPLOG(7, "read Flash ID OK");
    device->setFlashInfo(profile.getFlashInfo());
    (void)device->volumeControl(VOLUME_AFTER_FLASH_ID);  // not looked at: identification goes on either way
    // A user or login run takes only a system area whose flash record is
    // the flash's: one damaged so leaves it whole to the read at the plug.
    const Sptr<usb::SystemArea> area = device->getSystemArea();
    if (UsbConfiguration::instance()->getCurrentFunction() == FUNCTION_FACTORY || !area) {
        return 0;
    }
    if (const std::string fault = area->flashFault(device); !fault.empty()) {
        return taskResult(event, usb::SystemArea::refusal(device, fault));
    }
    return 0;
}

}  // namespace Tessor::schema
