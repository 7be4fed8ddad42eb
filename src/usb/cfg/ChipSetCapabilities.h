// What each chip set's controller is and does with its system area, one row
// a chip set: its name and firmware, how its firmware finds its table, where
// it lists its code pages and when it keeps a page bitmap. Every choice that
// turns on these is read from here.
#pragma once

#include "schema/device/VersionInfo.h"
#include "usb/cfg/CfgVariant.h"

namespace Tessor::schema {
class UsbDevice;
}

namespace Tessor::usb {

struct ChipSetCapabilities {
    CfgVariant variant;
    schema::VERSION_T firmware;
    const char* name;      // as the configuration's ChipSet names it
    const char* revision;  // the firmware revision of its inquiry data
    // Its firmware finds the table through index records on step pages of
    // block 2 and later, which lead to each copy.
    bool indexRecords;
    // Without index records, its table stands on a step page the firmware
    // looks at itself.
    bool stepPageTable;
    // Its code pages are listed in an external-code index page of their
    // own, not in the code-control record.
    bool codeIndex;
    // It keeps a page bitmap in block mode over several planes too.
    bool pageBitmapInBlockMode;
    // The password of an encrypted unit lies in the build information, not
    // in the table.
    bool passwordInBuildInfo;

    // The row of chip set `chipSet`, of firmware `firmware`; none for a
    // chip set or firmware no controller has.
    static const ChipSetCapabilities* ofChipSet(int chipSet);
    static const ChipSetCapabilities* ofFirmware(int firmware);
    static const ChipSetCapabilities& of(CfgVariant variant);
    // The row of the firmware `device` reported; one with no capability
    // while it reported none a controller has.
    static const ChipSetCapabilities& ofDevice(const schema::UsbDevice* device);
};

}  // namespace Tessor::usb
