// What writing and verifying the system area share: the address sets of the
// device, handing one set's addresses to the objects written there and the
// configuration-table index of a set.
#pragma once

#include <cstdint>

#include "schema/base/Sptr.h"
#include "schema/base/DeviceResult.h"
#include "usb/cfg/CodeTypes.h"

namespace Tessor::usb {
class AllocatAddress;
class CfgTableIndex;
class ScanObject;
}  // namespace Tessor::usb

namespace Tessor::schema {

class UsbDevice;

class SystemAreaPass {
public:
    // The device's address sets in order; a child of another class ends the process.
    static int setCount(UsbDevice* device);
    static Sptr<usb::AllocatAddress> set(UsbDevice* device, int i);
    // Table, external code, flag and page bitmaps (single-plane layout only)
    // and build information take their addresses from the set; a flag table
    // that cannot repeat the page bitmap's blocks fails with
    // DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED.
    static DeviceResult assignAddresses(UsbDevice* device, const Sptr<usb::AllocatAddress>& set);
    // Loads the table and `firmware` into the controller's RAM: what the
    // pass writes and reads goes through them, so a refusal fails the pass
    // (a table refused with DeviceCode::CFG_TABLE_WRITE_FAILED).
    static DeviceResult reloadFirmware(usb::ScanObject& reload, CMD_COMMON_T firmware);
    // A fresh index at the set's index pages, kept by the device; empty
    // unless the firmware finds its table through an index.
    static Sptr<usb::CfgTableIndex> indexOfSet(UsbDevice* device, const Sptr<usb::AllocatAddress>& set);
    // Puts the run settings into the device's configuration table, its
    // serial number taken once for every copy: a device without one fails
    // with its cause.
    static DeviceResult takeRunSettings(UsbDevice* device);
    // Lays the device's configuration table out for the copy at `set`; a
    // table that cannot be laid out fails with DeviceCode::CFG_TABLE_WRITE_FAILED.
    static DeviceResult finishTable(UsbDevice* device, const Sptr<usb::AllocatAddress>& set);
    // Logs the time since `started` (a system tick) after the task's name.
    static void logElapsed(const char* task, uint32_t started);
};

}  // namespace Tessor::schema
