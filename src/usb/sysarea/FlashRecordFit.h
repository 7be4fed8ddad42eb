// Whether the flash record and the code-control record of a table are the
// ones the factory writes for the flash the station identified: each made
// again from the identified part over the record as read, with what the
// part does not give taken from the device as the factory left it: the
// scan's level and priority its build information keeps, the speed its scan
// measured (the record's read and write cycles), the voltage, block mode and
// the block sets in use; and, of the code-control record, the LEDs, the
// code's page count, the system area's set (its start sector, sectors and
// pages a block) and the photo frame. The rest of the code-control record
// starts as a new table's and goes through the factory's scan stages and
// low format over the flash and the copy's places (chips, blocks, flash
// mode, the switches, the copies of the system area's set, the block sets
// not in use, the page-bitmap blocks where block mode stores none, the
// flag table's geometry, which a disk the device tool made has as the
// scan's tables leave it), and is compared.
#pragma once

#include <string>

#include "schema/base/Sptr.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/CodeCtrl.h"
#include "usb/cfg/CfgVariant.h"

namespace Tessor::schema {
class UsbDevice;
}

namespace Tessor::usb {

class FlashRecordFit {
public:
    // The first byte in which `table`, a table sector of `variant` with
    // code-control record `code`, its copy lying at `places`, and
    // build-information sector `build`,
    // contradicts the flash identified on `device`, one line; empty when
    // it fits.
    [[nodiscard]] static std::string faultOf(schema::UsbDevice* device, CfgVariant variant,
                                             const unsigned char* table, const CodeCtrl& code,
                                             const Sptr<AllocatAddress>& places, const unsigned char* build);
};

}  // namespace Tessor::usb
