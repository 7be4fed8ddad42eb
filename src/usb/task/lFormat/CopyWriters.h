// The writers of one copy of the system area rewritten in place: the
// device's external code, flag table and build information, each as a value
// at the copy's places, so that the device's own stay where its table stands.
#pragma once

#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cmd/FlagPageBitmap.h"

namespace Tessor::usb {
struct SystemPlaces;
}

namespace Tessor::schema {

class UsbDevice;

struct CopyWriters {
    CopyWriters(UsbDevice* device, const usb::SystemPlaces& places);

    usb::CmdExternalCode code;
    usb::FlagPageBitmap flag;
    usb::BuildInfo build;
};

}  // namespace Tessor::schema
