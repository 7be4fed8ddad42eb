/*
 * Chooses the state after a failed init step; the gone flag is checked first, so a device pulled
 * mid-read is only logged, whatever error the event carries.
 */
#include "usb/ops/init/UsbOpInitStep.h"

#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "schema/state/DeviceStateType.h"

namespace Tessor::usb {

using namespace schema;

Sptr<BaseState> UsbOpInitStep::failedStep(const Sptr<BaseEvent>& event)
{
    UsbDevice* device = hasUsbDevice(event);
    if (device->deviceGone()) {
        CPLOG(4, "%s left its port while it was read (%s): its removal is told", device->getName(),
              event->getErrorCause().c_str());
        return noState;
    }
    return lookupDeviceState(event, STATE_ERROR);
}

}  // namespace Tessor::usb
