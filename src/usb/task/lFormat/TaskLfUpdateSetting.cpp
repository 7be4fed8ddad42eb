#include "usb/task/lFormat/TaskLfUpdateSetting.h"

#include <string>

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "usb/cfg/CfgPartition.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cmd/SetList.h"

namespace Tessor::schema {

TaskLfUpdateSetting::TaskLfUpdateSetting(TASK_TYPE_T type, const std::string& name) : BaseTask(type, name)
{
    init();
}

int TaskLfUpdateSetting::init()
{
    TESSOR_ASSERT(getType() == TASK_UPDATE_SETTING);
    return 0;
}

int TaskLfUpdateSetting::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    init();
    CPLOG(7, "Update Setting info of device %s", device->getName());
    Sptr<usb::SetList> setList = device->getSetList();
    TESSOR_ASSERT(setList && device->getConfigInfo());
    const Sptr<ConfigInfo> asked = device->getConfigInfo();
    const int usable = setList->getValidateSectorsNumber();
    Sptr<ConfigInfo> settings = asked->update(usable);
    // Partitions that do not fit, or that the table cannot hold, fail the
    // device rather than pass unwritten: a device is built with every
    // partition asked for or not at all.
    DeviceResult result = settings ? settings->laidOut()
                                   : DeviceResult::failure(DeviceCode::CAPACITY_TOO_SMALL,
                                                           "the partitions are too large for the device's " +
                                                               std::to_string(usable) + " usable sectors");
    if (!result.ok()) {
        CPLOG(3, "Device %s with %d usable sectors: %s", device->getName(), usable, result.cause().c_str());
        return taskResult(event, result);
    }
    result = device->setConfigInfo(settings);
    // The units are laid out now, before the low format writes anything, so
    // one the table cannot hold or too small for its file system fails here.
    Sptr<usb::CfgPartition> units = device->getCfgTable() ? device->getCfgTable()->getPartitionCtrl()
                                                          : Sptr<usb::CfgPartition>();
    if (result.ok() && units) {
        result = units->finish(device);
    }
    if (!result.ok()) {
        return taskResult(event, result);
    }
    settings->debug();
    return 0;
}

}  // namespace Tessor::schema
