// The failure of an erase on a device, naming the flash-chip table entry the
// device was identified by: an erase that fails where the entry says the
// flash has blocks most often means the entry describes another flash.
#pragma once

#include <string>

#include "schema/base/DeviceResult.h"

namespace Tessor::schema {
class UsbDevice;
}

namespace Tessor::usb {

// ERASE_FAILED with `step`, what the device answered and the table entry.
schema::DeviceResult eraseFailure(const schema::UsbDevice& device, const std::string& step);

}  // namespace Tessor::usb
