// The capacity of a device a start fits its settings to.
#pragma once

#include <optional>

#include "schema/device/UsbDevice.h"

namespace Tessor::usb {

// Sectors of the device: the flash part's real geometry for triple-level
// cell parts, the device's disk geometry otherwise; none before the flash
// is identified.
[[nodiscard]] std::optional<int> deviceSectors(const schema::UsbDevice& device);

// Sectors a start fits its settings to, whichever front end starts it and
// however: a user run lays its units without a low format, within the
// sectors the units of the device's own table hold; any other the device's
// sectors above, which the low format fits to what its block sets give.
[[nodiscard]] std::optional<int> startSectors(const schema::UsbDevice& device);

}  // namespace Tessor::usb
