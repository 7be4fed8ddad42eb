// One copy of a device's system area: the code-control record and
// build-information offset of its table, and the places they give.
#pragma once

#include <cstdint>
#include <string>

#include "usb/cfg/CodeCtrl.h"
#include "usb/cfg/SystemPlaces.h"

namespace Tessor::usb {

struct SystemCopy {
    CodeCtrl code;
    uint8_t buildOffset = 0;
    SystemPlaces places;

    // "the copy of the system area at block B page P"
    std::string name() const { return "the copy of the system area at " + SystemPlaces::nameOf(*places.table); }
};

}  // namespace Tessor::usb
