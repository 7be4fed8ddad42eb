// Reads the version block and downloads the default table and the scan code.
#pragma once

#include "usb/ops/init/UsbOpInitStep.h"

namespace Tessor::usb {

class UsbOpReadVersion : public UsbOpInitStep {
public:
    UsbOpReadVersion() : UsbOpInitStep("ReadVersion", 0) { init(); }

    Sptr<schema::BaseState> process(Sptr<schema::BaseEvent> event) override;

protected:
    void init() override;
};

}  // namespace Tessor::usb
