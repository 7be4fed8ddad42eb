// A step of the plug's read of a device (version, table, code, flash id,
// system area): where a failure of it leads.
#pragma once

#include "schema/ops/DeviceOperator.h"

namespace Tessor::usb {

class UsbOpInitStep : public schema::DeviceOperator {
public:
    using DeviceOperator::DeviceOperator;

protected:
    // The state after the step failed: "StateError" with the failure, unless
    // a command found the device gone from its port: then nothing on it is
    // wrong, and it stays in "StateInit" for its removal, the one report its
    // plug ends with.
    Sptr<schema::BaseState> failedStep(const Sptr<schema::BaseEvent>& event);
};

}  // namespace Tessor::usb
