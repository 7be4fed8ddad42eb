// Whether the flash record of a table is the one the factory writes for the
// flash the station identified: the record made again from the identified
// part over the record as read, with what the part does not give taken
// from the device as the factory left it: the scan's level and priority its
// build information keeps, the speed its scan measured (the record's read
// and write cycles), the voltage, block mode and the block sets; and the
// code-control record's chips, blocks, flash mode and the controller
// switches the part gives the same way.
#pragma once

#include <string>

#include "usb/cfg/CodeCtrl.h"
#include "usb/cfg/CfgVariant.h"

namespace Tessor::schema {
class UsbDevice;
}

namespace Tessor::usb {

class FlashRecordFit {
public:
    // The first byte in which `table`, a table sector of `variant` with
    // code-control record `code` and build-information sector `build`,
    // contradicts the flash identified on `device`, one line; empty when
    // it fits.
    [[nodiscard]] static std::string faultOf(schema::UsbDevice* device, CfgVariant variant,
                                             const unsigned char* table, const CodeCtrl& code,
                                             const unsigned char* build);
};

}  // namespace Tessor::usb
