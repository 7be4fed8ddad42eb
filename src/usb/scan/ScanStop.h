// The operator's stop or eject, looked at between the commands of a scan
// pass: the pass ends with the code asked for, named by the step it was in.
#pragma once

#include "schema/base/DeviceResult.h"
#include "schema/device/UsbDevice.h"

namespace Tessor::usb {

inline schema::DeviceResult stopAsked(const schema::UsbDevice& device, const char* step)
{
    const int stop = device.checkCancel();
    return stop == 0 ? schema::DeviceResult::success() : device.failed(stop, step);
}

}  // namespace Tessor::usb
