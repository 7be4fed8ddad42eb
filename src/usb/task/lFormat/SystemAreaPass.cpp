/*
 * Static steps shared by the system-area write and verify passes. setCount and set walk the
 * device's address sets, and assignAddresses points the table, codes, bitmaps and build
 * information at one set. The remaining steps reload the controller's table and firmware, create a
 * set's configuration-table index, fill and lay out the table, and log elapsed time. Failures come
 * back as DeviceResult values, and some of them are recoded to CFG_TABLE_WRITE_FAILED.
 */
#include "usb/task/lFormat/SystemAreaPass.h"

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CfgTableIndex.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/cmd/PlaneLayout.h"
#include "usb/scan/ScanObject.h"

namespace Tessor::schema {

// With no address sets this returns zero, so a loop that calls set for each i below the count
// never runs.
int SystemAreaPass::setCount(UsbDevice* device)
{
    Sptr<usb::AllocatAddress> sets = device->getAllocatAddress();
    return sets ? sets->getCount() : 0;
}

Sptr<usb::AllocatAddress> SystemAreaPass::set(UsbDevice* device, int i)
{
    // Callers pass an i below setCount; an empty set trips the assertion.
    Sptr<usb::AllocatAddress> one = device->getAllocatAddress()->getData(i);
    TESSOR_ASSERT(one);
    return one;
}

DeviceResult SystemAreaPass::assignAddresses(UsbDevice* device, const Sptr<usb::AllocatAddress>& set)
{
    Sptr<usb::CfgTable> table = device->getCfgTable();
    table->setAddress(set->getCfgTableAddress());
    device->getExternalCode()->setAddress(set->getExternalCodeAddress());
    // The photo-frame code takes a new address only when the device has that code and the set has
    // an address for it; otherwise the code keeps its current address.
    if (device->getDpfCode() && set->getDpfCodeAddress()) {
        device->getDpfCode()->setAddress(set->getDpfCodeAddress());
    }
    // The flag and page bitmaps are readdressed only in the single-plane layout; other layouts
    // leave their addresses as they were.
    if (usb::PlaneLayout::isSinglePlane(device)) {
        device->getFlagBitmap()->setAddress(set->getFlagTableAddress());
        // Each copy has page-bitmap pages of its own: none is left unwritten.
        if (set->getPageBitmapAddress()) {
            device->getPageBitmap()->setAddress(set->getPageBitmapAddress());
            // The flag table repeats the bits of this copy's page-bitmap blocks.
            TESSOR_HAND_ON(device->getFlagBitmap()->update(device).within(
                "the flag table cannot be filled from the page bitmap's blocks"));
        }
    }
    // The build information is readdressed for every layout, after the bitmaps.
    table->getBuildInfo()->setAddress(set->getBuildInfoAddress());
    return DeviceResult::success();
}

DeviceResult SystemAreaPass::reloadFirmware(usb::ScanObject& reload, CMD_COMMON_T firmware)
{
    DeviceResult loaded = reload.updateCfgAndCode(firmware);
    if (loaded.ok()) {
        return loaded;
    }
    CPLOG(3, "The controller of device %s did not take its table and firmware for the flash",
          reload.getDevice()->getName());
    // Only a table download failure is recoded, to CFG_TABLE_WRITE_FAILED with its cause kept; any
    // other failure passes through unchanged.
    return loaded.code() == DeviceCode::CFG_TABLE_DOWNLOAD_FAILED
               ? DeviceResult::failure(DeviceCode::CFG_TABLE_WRITE_FAILED, loaded.cause())
               : loaded;
}

Sptr<usb::CfgTableIndex> SystemAreaPass::indexOfSet(UsbDevice* device, const Sptr<usb::AllocatAddress>& set)
{
    // Without index records, the result is empty and the device's index is left as it was.
    if (!usb::ChipSetCapabilities::ofDevice(device).indexRecords) {
        return Sptr<usb::CfgTableIndex>();
    }
    Sptr<usb::CfgTableIndex> index(new usb::CfgTableIndex(device));
    // The index's address is a BaseAddress built with zero arguments, to which the set's index
    // address is added through addData.
    Sptr<BaseAddress> pages(new BaseAddress(device, 0, 0, 0));
    pages->addData(set->getCfgTableIndexAddress());
    index->setAddress(pages);
    // Both the device and the caller hold the new index.
    device->setCfgTableIndex(index);
    return index;
}

DeviceResult SystemAreaPass::takeRunSettings(UsbDevice* device)
{
    // A failure is only logged here, and its code and cause are returned unchanged.
    DeviceResult taken = device->getCfgTable()->takeRunSettings();
    if (!taken.ok()) {
        CPLOG(3, "Update Config Table of device %s faile", device->getName());
    }
    return taken;
}

DeviceResult SystemAreaPass::finishTable(UsbDevice* device, const Sptr<usb::AllocatAddress>& set)
{
    // Success passes through as is; a failure becomes CFG_TABLE_WRITE_FAILED, with its cause
    // prefixed by the step's name.
    DeviceResult finished = device->getCfgTable()->finish(device, set);
    if (finished.ok()) {
        return finished;
    }
    CPLOG(3, "Update Config Table of device %s faile", device->getName());
    return DeviceResult::failure(DeviceCode::CFG_TABLE_WRITE_FAILED,
                                 "filling the configuration table: " + finished.cause());
}

void SystemAreaPass::logElapsed(const char* task, uint32_t started)
{
    // Unsigned subtraction gives the right difference even if the tick wraps. The tick is split as
    // milliseconds: 2345 logs as 2 s 345 ms.
    const uint32_t elapsed = SystemInfo::getSystemTick() - started;
    CPLOG(7, " %s elasped %d s %d ms", task, static_cast<int>(elapsed / 1000), static_cast<int>(elapsed % 1000));
}

}  // namespace Tessor::schema
