/*
 * Copies the device's external code, flag table and build information by value, then points each
 * copy at its place in one system copy.
 */
#include "usb/task/lFormat/CopyWriters.h"

#include "schema/device/UsbDevice.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/SystemPlaces.h"

namespace Tessor::schema {

CopyWriters::CopyWriters(UsbDevice* device, const usb::SystemPlaces& places)
    : code(*device->getExternalCode()), flag(*device->getFlagBitmap()), build(*device->getCfgTable()->getBuildInfo())
{
    code.setAddress(places.codePages(device));
    flag.setAddress(places.flag);
    build.setAddress(places.build);
}

}  // namespace Tessor::schema
