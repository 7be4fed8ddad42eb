// The other copies of the system area whose table a device booted, found
// where its controller looks for a table: on the step pages of either flash
// mode, or, for firmware that finds its table through an index, at the page
// an index record on a step page of block 2 or later names.
#pragma once

#include <vector>

#include "usb/cfg/CfgTable.h"

namespace Tessor::schema {

class UsbDevice;

class SystemCopies {
public:
    // Every sound copy of the device's table but the one at its address, in
    // the order the step pages that lead to them rise.
    static std::vector<usb::CfgTable::Place> others(UsbDevice* device);
};

}  // namespace Tessor::schema
