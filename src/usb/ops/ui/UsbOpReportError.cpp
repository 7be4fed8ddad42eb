#include "usb/ops/ui/UsbOpReportError.h"

#include "schema/base/Log.h"
#include "schema/device/BaseDevice.h"

namespace Tessor::usb {

using namespace schema;

Sptr<BaseState> UsbOpReportError::process(Sptr<BaseEvent> event)
{
    doCpLog(event);
    // The station's log keeps the whole cause, which a port's line may show
    // only in part.
    const BaseDevice* device = event->getDevice();
    CPLOG(3, "%s fails with 0x%X: %s", device != nullptr ? device->getName() : "",
          static_cast<unsigned>(event->getErrorCode()), event->getErrorCause().c_str());
    sendUiEvent(event, UI_SIG_STATUS);
    return noState;
}

}  // namespace Tessor::usb
