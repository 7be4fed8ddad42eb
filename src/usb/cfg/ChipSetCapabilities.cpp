/*
 * Looks up a chip set's capabilities in a fixed table with one row per variant, by variant, by
 * firmware version or by the firmware a device reported.
 */
#include "usb/cfg/ChipSetCapabilities.h"

#include "schema/base/Assert.h"
#include "schema/device/UsbDevice.h"

namespace Tessor::usb {

namespace {

constexpr ChipSetCapabilities kRows[] = {
    // variant, firmware, name, revision, index records, step page, code index, bitmap in block mode, password
    {CfgVariant::V6706, schema::VERSION_6706, "6706", "2.40", false, false, false, false, false},
    {CfgVariant::V6716, schema::VERSION_6716, "6716", "3.00", false, true, false, false, false},
    {CfgVariant::V6716V31, schema::VERSION_6716V31, "6716V31", "3.10", true, false, false, false, true},
    {CfgVariant::V6716V32, schema::VERSION_6716V32, "6716V32", "3.20", true, false, false, false, true},
    {CfgVariant::V6726, schema::VERSION_6726, "6726", "4.00", true, false, false, true, false},
    {CfgVariant::V6605, schema::VERSION_6605, "6605", "6.00", false, true, true, false, false},
};

}  // namespace

const ChipSetCapabilities* ChipSetCapabilities::ofChipSet(int chipSet)
{
    for (const ChipSetCapabilities& row : kRows) {
        // The chip-set number is compared with the variant's integer value. An unmatched number
        // gives nullptr.
        if (static_cast<int>(row.variant) == chipSet) {
            return &row;
        }
    }
    return nullptr;
}

const ChipSetCapabilities* ChipSetCapabilities::ofFirmware(int firmware)
{
    for (const ChipSetCapabilities& row : kRows) {
        if (row.firmware == firmware) {
            return &row;
        }
    }
    return nullptr;
}

const ChipSetCapabilities& ChipSetCapabilities::of(CfgVariant variant)
{
    // Every CfgVariant has a row, and the assertion holds that.
    const ChipSetCapabilities* row = ofChipSet(static_cast<int>(variant));
    TESSOR_ASSERT(row != nullptr);
    return *row;
}

const ChipSetCapabilities& ChipSetCapabilities::ofDevice(const schema::UsbDevice* device)
{
    // Static, so the returned reference stays valid. Every flag is false and the firmware is
    // VERSION_UNSET.
    static constexpr ChipSetCapabilities kNone{CfgVariant::V6706, schema::VERSION_UNSET, "", "", false, false,
                                               false, false, false};
    Sptr<schema::VersionInfo> version = device != nullptr ? device->getVersion() : Sptr<schema::VersionInfo>();
    // A null device, no reported version or a firmware with no row all give kNone.
    const ChipSetCapabilities* row = version ? ofFirmware(version->getVersionNumber()) : nullptr;
    return row != nullptr ? *row : kNone;
}

}  // namespace Tessor::usb
