// The capacity of a device a start fits its settings to.
#pragma once

#include <optional>

#include "schema/device/UsbDevice.h"

namespace Tessor::usb {

// Sectors of the device: the flash part's real geometry for triple-level
// cell parts, the device's disk geometry otherwise; none before the flash
// is identified.
[[nodiscard]] std::optional<int> deviceSectors(const schema::UsbDevice& device);

}  // namespace Tessor::usb
