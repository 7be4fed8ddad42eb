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
    if (PlaneLayout::isBlockModeMultiPlane(device)) {
        if (const DeviceResult finished = Pass::finishTable(device); !finished.ok()) {
            return taskResult(event, finished);
        }
    }
    Pass::logElapsed("TaskLfValidateFlashData", started);
    return 0;
}

DeviceResult TaskLfValidateFlashData::checkPass(UsbDevice* device, usb::ScanObject& reload, int i)
{
    Sptr<usb::AllocatAddress> set = Pass::set(device, i);
    if (DeviceResult assigned = Pass::assignAddresses(device, set); !assigned.ok()) {
        return assigned;
    }
    Sptr<usb::CfgTable> table = device->getCfgTable();
    if (DeviceResult loaded = Pass::reloadFirmware(reload, usb::CMD_EXTERNAL_AS_SCAN_CODE); !loaded.ok()) {
        return loaded;
    }
    CPLOG(7, "Update Config Table %s of device %s", table->getName(), device->getName());
    if (DeviceResult finished = Pass::finishTable(device); !finished.ok()) {
        return finished;
    }
    const std::string copy = " of system-area copy " + std::to_string(i) + " did not read back as written";
    Sptr<usb::CfgTableIndex> index = Pass::indexOfSet(device, set);
    if (index) {
        if (DeviceResult checked =
                device->attempt(DeviceCode::CFG_TABLE_INDEX_WRITE_FAILED, "the configuration-table index" + copy,
                                [&] { return index->update(device) != 0 ? -1 : index->validateFlash(device); });
            !checked.ok()) {
            return checked;
        }
    }
    const bool highFormat = inHighFormat(device);
    if (!highFormat) {
        if (DeviceResult checked = device->attempt(DeviceCode::CFG_TABLE_WRITE_FAILED, "the configuration table" + copy,
                                                   [&] { return table->validateFlash(device); });
            !checked.ok()) {
            return checked;
        }
    }
    Sptr<usb::ExternalCodeIndex> codeIndex = set->getExternalCodeIndex();
    if (UsbConfiguration::instance()->getChipSet() == CHIPSET_6605) {
        if (DeviceResult checked =
                device->attempt(DeviceCode::EXTERNAL_CODE_WRITE_FAILED, "the external-code index" + copy, [&] {
                    return !codeIndex ? -1 : codeIndex->validateFlash(device, set->getExternalCodeIndexAddress());
                });
            !checked.ok()) {
            return checked;
        }
    }
    if (DeviceResult checked = device->attempt(DeviceCode::EXTERNAL_CODE_WRITE_FAILED, "the external code" + copy,
                                               [&] { return device->getExternalCode()->validateFlash(device); });
        !checked.ok()) {
        return checked;
    }
    if (UsbConfiguration::instance()->isDpfSupport()) {
        if (DeviceResult checked = device->attempt(DeviceCode::DPF_CODE_WRITE_FAILED, "the photo-frame code" + copy, [&] {
                return !device->getDpfCode() ? -1 : device->getDpfCode()->validateFlash(device);
            });
            !checked.ok()) {
            CPLOG(3, "Finish Write DPF Code To Flash Faild");
            return checked;
        }
    }
    const bool singlePlane = PlaneLayout::isSinglePlane(device);
    if (singlePlane) {
        if (DeviceResult checked = device->attempt(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "the flag table" + copy,
                                                   [&] { return device->getFlagBitmap()->validateFlash(device); });
            !checked.ok()) {
            return checked;
        }
    }
    if (PlaneLayout::isBlockModeMultiPlane(device)) {
        if (DeviceResult loaded = Pass::reloadFirmware(reload, usb::CMD_SCAN_CODE); !loaded.ok()) {
            return loaded;
        }
    }
    if (!highFormat) {
        Sptr<usb::IndexTableSet> tables = device->getIndexTableSet();
        if (singlePlane) {
            if (DeviceResult checked = device->attempt(DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "the page bitmap" + copy,
                                                       [&] { return device->getPageBitmap()->validateFlash(device); });
                !checked.ok()) {
                return checked;
            }
        }
        if (DeviceResult checked = device->attempt(DeviceCode::INDEX_TABLE_FAILED, "the index tables" + copy,
                                                   [&] { return !tables ? -1 : tables->validateFlash(device); });
            !checked.ok()) {
            return checked;
        }
    }
    return DeviceResult::success();
}

}  // namespace Tessor::schema
