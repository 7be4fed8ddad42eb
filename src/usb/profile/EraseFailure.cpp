/*
 * Builds a device's ERASE_FAILED result and, when identification left flash information, appends
 * the flash-chip table entry to its cause.
 */
#include "usb/profile/EraseFailure.h"

#include "schema/base/DeviceCode.h"
#include "schema/device/UsbDevice.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::usb {

schema::DeviceResult eraseFailure(const schema::UsbDevice& device, const std::string& step)
{
    const schema::DeviceResult failed = device.failed(schema::DeviceCode::ERASE_FAILED, step);
    const Sptr<FlashInfo> flash = device.getFlashInfo();
    // Without flash information the device's own failure is returned unchanged; the code is the
    // same either way.
    return flash ? schema::DeviceResult::failure(failed.code(), failed.cause() + " (" + flash->tableEntryText() + ")")
                 : failed;
}

}  // namespace Tessor::usb
