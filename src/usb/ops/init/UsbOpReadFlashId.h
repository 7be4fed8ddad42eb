// Identifies the flash; the device then waits for production.
#pragma once

#include "usb/ops/init/UsbOpInitStep.h"

namespace Tessor::usb {

class UsbOpReadFlashId : public UsbOpInitStep {
public:
    UsbOpReadFlashId() : UsbOpInitStep("ReadFlashId", 0) { init(); }

    Sptr<schema::BaseState> process(Sptr<schema::BaseEvent> event) override;

protected:
    void init() override;
};

}  // namespace Tessor::usb
