/*
 * Checks, after a low format, that the system-area copies and the index tables on the flash read
 * back as written. startup times checkCopies and turns its result into the event's result.
 * checkCopies takes the system-area model that the run's writer left on the device. For each copy
 * it reloads the firmware, checks that copy and then the index tables, stopping at the first
 * failure. When every copy passes, the device's table is restored from the model.
 */
#include "usb/task/lFormat/TaskLfValidateFlashData.h"

#include <string>

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cmd/IndexTableSet.h"
#include "usb/cmd/PlaneLayout.h"
#include "usb/scan/ScanObject.h"
#include "usb/sysarea/SystemAreaModel.h"
#include "usb/sysarea/SystemCopyWriter.h"

namespace Tessor::schema {

using usb::SystemCopyWriter;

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
    CPLOG(7, "Low Level format : validate data that wrote to Flash");
    const uint32_t started = SystemInfo::getSystemTick();
    if (const DeviceResult checked = checkCopies(device); !checked.ok()) {
        return taskResult(event, checked);
    }
    // The tick difference is in milliseconds and is split for the log: 2345 becomes 2 s 345 ms.
    const uint32_t elapsed = SystemInfo::getSystemTick() - started;
    CPLOG(7, " TaskLfValidateFlashData elasped %d s %d ms", static_cast<int>(elapsed / 1000),
          static_cast<int>(elapsed % 1000));
    return 0;
}

DeviceResult TaskLfValidateFlashData::checkCopies(UsbDevice* device)
{
    Sptr<usb::SystemAreaModel> model = device->getSystemAreaModel();
    if (!model) {
        // Without a model there is nothing to compare against, so the step fails with the
        // table-write code rather than passing unchecked.
        return DeviceResult::failure(DeviceCode::CFG_TABLE_WRITE_FAILED, "no system area was written in this run");
    }
    // A rewrite checks each copy as it writes it.
    if (model->rewrites()) {
        return DeviceResult::success();
    }
    usb::ScanObject reload(device, "writeFlash");
    // There is one pass per copy in the model, and the index-table failure text names the copy's
    // index, so the second copy reads as copy 1.
    for (size_t i = 0; i < model->copies().size(); ++i) {
        TESSOR_HAND_ON(SystemCopyWriter::reloadFirmware(reload, usb::CMD_EXTERNAL_AS_SCAN_CODE));
        TESSOR_HAND_ON(SystemCopyWriter::check(*model, i));
        // Multi-plane block mode switches back to the scan firmware before the index tables are
        // read.
        if (usb::PlaneLayout::isBlockModeMultiPlane(device)) {
            TESSOR_HAND_ON(SystemCopyWriter::reloadFirmware(reload, usb::CMD_SCAN_CODE));
        }
        Sptr<usb::IndexTableSet> tables = device->getIndexTableSet();
        TESSOR_HAND_ON((tables ? tables->validateFlash(device)
                               : DeviceResult::failure(DeviceCode::INDEX_TABLE_FAILED, "no index tables are made"))
                           .within("the index tables of system-area copy " + std::to_string(i) +
                                   " did not read back as written"));
    }
    // The firmware reloads lay the table out for a scan; the high format
    // sends the run's.
    model->restore(*device->getCfgTable());
    return DeviceResult::success();
}

}  // namespace Tessor::schema
