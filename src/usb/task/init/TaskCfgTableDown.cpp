/*
 * Sends a configuration table to the device's RAM: the device's own table for
 * TASK_CFG_TABLE_DOWNLOAD, otherwise the station's default. The device's own table is marked as
 * downloading while it is sent. Either table is adjusted for the high format when the device is in
 * that state, then written through writeFlash. On success the progress is set to 30 and the
 * device's own table is marked as the device's again.
 */
#include "usb/task/init/TaskCfgTableDown.h"

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "schema/state/BaseState.h"
#include "schema/state/DeviceStateType.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CodeFactory.h"

namespace Tessor::schema {

TaskCfgTableDown::TaskCfgTableDown(TASK_TYPE_T type, const std::string& name) : BaseTask(type, name) { init(); }

int TaskCfgTableDown::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    TESSOR_ASSERT(getType() == TASK_CFG_TABLE_TO_RAM || getType() == TASK_CFG_TABLE_DOWNLOAD);
    const bool own = getType() == TASK_CFG_TABLE_DOWNLOAD;
    const auto failed = [&](const DeviceResult& cause) {
        CPLOG(3, "Download Config Table Failed on device %s", device->getName());
        return taskResult(event, cause.within(std::string("sending the ") + (own ? "device's" : "default") +
                                              " configuration table to its RAM"));
    };
    if (own) {
        m_cmdData = device->getCfgTable();
    } else {
        m_cmdData = usb::CodeFactory::commonCommand(CMD_DEFAULT_CFG_TABLE);
    }
    if (!m_cmdData) {
        return failed(DeviceResult::failure(DeviceCode::CFG_TABLE_DOWNLOAD_FAILED, "the station has no such table"));
    }
    // The default command must also be a CfgTable, as the assert requires, because the steps below
    // use CfgTable methods on either source.
    auto* table = dynamic_cast<usb::CfgTable*>(m_cmdData.get());
    TESSOR_ASSERT(table != nullptr);
    if (own) {
        table->setType(usb::CFG_TABLE_DOWNLOADING);
    }
    // The high format sees one unit spanning every partition.
    Sptr<BaseState> state = device->getState();
    if (state && state->getStateType() == STATE_HIGH_FORMAT) {
        table->update4HighFormat(device);
    }
    if (const DeviceResult sent = m_cmdData->writeFlash(device); !sent.ok()) {
        // A failed write returns at once, so the device's own table keeps the type
        // CFG_TABLE_DOWNLOADING.
        return failed(sent);
    }
    CPLOG(7, "Download Config Table %s success on device %s", m_cmdData->getName(), device->getName());
    updateProgressInfo(event, 30);
    if (own) {
        table->setType(usb::CFG_TABLE_DEVICE);
    }
    return 0;
}

}  // namespace Tessor::schema
