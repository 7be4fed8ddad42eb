#include "usb/task/lFormat/TaskLfValidateFlashData.h"

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "schema/state/BaseState.h"
#include "schema/state/DeviceStateType.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CfgTableIndex.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cfg/ExternalCodeIndex.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/cmd/IndexTableSet.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/cmd/PlaneLayout.h"
#include "usb/scan/ScanObject.h"
#include "usb/task/lFormat/SystemAreaPass.h"

namespace Tessor::schema {

using usb::PlaneLayout;
using Pass = SystemAreaPass;

namespace {

bool inHighFormat(UsbDevice* device)
{
    Sptr<BaseState> state = device->getState();
    return state && state->getStateType() == STATE_HIGH_FORMAT;
}

}  // namespace

TaskLfValidateFlashData::TaskLfValidateFlashData(TASK_TYPE_T type, const std::string& name) : BaseTask(type, name)
{
    init();
}

int TaskLfValidateFlashData::init()
{
    TESSOR_ASSERT(getType() == TASK_VALIDATE_DATA);
    return 0;
}

int TaskLfValidateFlashData::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    init();
    TESSOR_ASSERT(device->getCurrentPlaneInfo());
    TESSOR_ASSERT(device->getAllocatAddress());
    usb::ScanObject reload(device, "writeFlash");
    CPLOG(7, "Low Level format : validate data that wrote to Flash");
    const uint32_t started = SystemInfo::getSystemTick();
    for (int i = 0; i < Pass::setCount(device); ++i) {
        if (const DeviceResult checked = checkPass(device, reload, i); !checked.ok()) {
            return taskResult(event, checked);
        }
    }
    // The table the high format sends is laid out for the last copy written.
    if (PlaneLayout::isBlockModeMultiPlane(device) && Pass::setCount(device) > 0) {
        const Sptr<usb::AllocatAddress> last = Pass::set(device, Pass::setCount(device) - 1);
        if (const DeviceResult finished = Pass::finishTable(device, last); !finished.ok()) {
            return taskResult(event, finished);
        }
    }
    Pass::logElapsed("TaskLfValidateFlashData", started);
    return 0;
}

DeviceResult TaskLfValidateFlashData::checkPass(UsbDevice* device, usb::ScanObject& reload, int i)
{
    Sptr<usb::AllocatAddress> set = Pass::set(device, i);
    TESSOR_HAND_ON(Pass::assignAddresses(device, set));
    Sptr<usb::CfgTable> table = device->getCfgTable();
    TESSOR_HAND_ON(Pass::reloadFirmware(reload, usb::CMD_EXTERNAL_AS_SCAN_CODE));
    CPLOG(7, "Update Config Table %s of device %s", table->getName(), device->getName());
    // Laid out for this copy, the table is what was written there.
    TESSOR_HAND_ON(Pass::finishTable(device, set));
    const std::string copy = " of system-area copy " + std::to_string(i) + " did not read back as written";
    Sptr<usb::CfgTableIndex> index = Pass::indexOfSet(device, set);
    if (index) {
        DeviceResult checked = index->update(device);
        if (checked.ok()) {
            checked = index->validateFlash(device);
        }
        TESSOR_HAND_ON(checked.within("the configuration-table index" + copy));
    }
    const bool highFormat = inHighFormat(device);
    if (!highFormat) {
        TESSOR_HAND_ON(table->validateFlash(device).within("the configuration table" + copy));
    }
    Sptr<usb::ExternalCodeIndex> codeIndex = set->getExternalCodeIndex();
    if (usb::ChipSetCapabilities::ofDevice(device).codeIndex) {
        TESSOR_HAND_ON((codeIndex ? codeIndex->validateFlash(device, set->getExternalCodeIndexAddress())
                                  : DeviceResult::failure(DeviceCode::EXTERNAL_CODE_WRITE_FAILED,
                                                          "no external-code index is made for it"))
                           .within("the external-code index" + copy));
    }
    TESSOR_HAND_ON(device->getExternalCode()->validateFlash(device).within("the external code" + copy));
    if (UsbConfiguration::instance()->isDpfSupport()) {
        const DeviceResult checked = device->getDpfCode()
                                         ? device->getDpfCode()->validateFlash(device)
                                         : DeviceResult::failure(DeviceCode::DPF_CODE_WRITE_FAILED,
                                                                 "the device has no photo-frame code");
        if (!checked.ok()) {
            CPLOG(3, "Finish Write DPF Code To Flash Faild");
            return checked.within("the photo-frame code" + copy);
        }
    }
    const bool singlePlane = PlaneLayout::isSinglePlane(device);
    if (singlePlane) {
        TESSOR_HAND_ON(device->getFlagBitmap()->validateFlash(device).within("the flag table" + copy));
    }
    if (PlaneLayout::isBlockModeMultiPlane(device)) {
        TESSOR_HAND_ON(Pass::reloadFirmware(reload, usb::CMD_SCAN_CODE));
    }
    if (!highFormat) {
        Sptr<usb::IndexTableSet> tables = device->getIndexTableSet();
        if (singlePlane) {
            TESSOR_HAND_ON(device->getPageBitmap()->validateFlash(device).within("the page bitmap" + copy));
        }
        TESSOR_HAND_ON((tables ? tables->validateFlash(device)
                               : DeviceResult::failure(DeviceCode::INDEX_TABLE_FAILED, "no index tables are made"))
                           .within("the index tables" + copy));
    }
    return DeviceResult::success();
}

}  // namespace Tessor::schema
