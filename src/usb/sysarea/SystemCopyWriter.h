// The one writer and the one check of a copy of the system area, in every
// run: each piece of copy `i` as the run's model gives it, in the model's
// order, the copy named by its number in the run. Between copies the
// controller is given the table and firmware the flash is written through.
#pragma once

#include <cstddef>

#include "schema/base/DeviceResult.h"
#include "usb/cfg/CodeTypes.h"

namespace Tessor::usb {

class ScanObject;
class SystemAreaModel;

class SystemCopyWriter {
public:
    // Fails with the code of the first piece the device did not take.
    [[nodiscard]] static schema::DeviceResult write(const SystemAreaModel& model, size_t i);
    // Fails with the code of the first piece that does not read back as written.
    [[nodiscard]] static schema::DeviceResult check(const SystemAreaModel& model, size_t i);
    // Loads the device's table and `firmware` into the controller's RAM:
    // what a copy's writer and check write and read goes through them, so
    // a refusal fails it (a table refused with
    // DeviceCode::CFG_TABLE_WRITE_FAILED).
    [[nodiscard]] static schema::DeviceResult reloadFirmware(ScanObject& reload, CMD_COMMON_T firmware);
};

}  // namespace Tessor::usb
