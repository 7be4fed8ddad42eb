/*
 * Wraps the device's configuration table and firmware factory for a scan. The table is updated for
 * the scan, marked as a downloading table and sent to the device. Its flash control record
 * supplies the plane layout, and the chosen firmware image is looked up and written, with each
 * failure naming the step it happened in.
 */
#include "usb/scan/ScanTable.h"

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/CfgFlash.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CodeFactory.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

ScanTable::ScanTable(schema::UsbDevice* device) : m_device(device) { TESSOR_ASSERT(device != nullptr); }

void ScanTable::update4Scan(bool planeLayout)
{
    (void)m_device->getCfgTable()->update4Scan(m_device, planeLayout);  // a scan goes on whatever it reports
}

DeviceResult ScanTable::writeToRam()
{
    Sptr<CfgTable> table = m_device->getCfgTable();
    table->setType(CFG_TABLE_DOWNLOADING);
    DeviceResult sent =
        table->writeFlash(m_device).within("sending the scan's configuration table to the device's RAM");
    if (!sent.ok()) {
        CPLOG(3, "Write cfgTable Failed");
    }
    return sent;
}

ScanPlaneLayout ScanTable::getPlaneLayout() const
{
    const FlashCtrl& f = m_device->getCfgTable()->getFlashCtrl()->record();
    // The record stores each count less one. A record with MaxPlanes 1, MaxInterleaves 0 and
    // MaxChips 3 therefore gives 2 planes, 1 interleave and 4 chips, a factor of 8.
    return {f.MaxPlanes + 1, f.MaxInterleaves + 1, f.MaxChips + 1};
}

DeviceResult ScanTable::downloadCode(CMD_COMMON_T command)
{
    constexpr const char* kStep = "downloading the firmware for the flash";
    Sptr<schema::BaseCmdData> code = CodeFactory::commonCommand(command);
    DeviceResult sent = (code ? code->writeFlash(m_device)
                              : DeviceResult::failure(DeviceCode::SCAN_CODE_DOWNLOAD_FAILED,
                                                      "no firmware image is loaded for it"))
                            .within(kStep);
    if (!sent.ok()) {
        CPLOG(3, "Write ExternalCode Failed");
    }
    return sent;
}

}  // namespace Tessor::usb
