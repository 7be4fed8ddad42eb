#include "usb/task/init/TaskReadFlashId.h"

#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "usb/profile/ProfileFlash.h"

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
    return 0;
}

}  // namespace Tessor::schema
