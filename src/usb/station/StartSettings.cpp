/*
 * Decides in one call what a device is started with: of() first needs the device's start sectors,
 * then asks the settings to fit themselves to them. Either way the settings carry the station's
 * serial numbers; a failure yields a copy of the asked settings marked refused with the failure's
 * code and cause.
 */
#include "usb/station/StartSettings.h"

#include <optional>
#include <string>
#include <utility>

#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "usb/profile/uniSerialNO.h"
#include "usb/station/DeviceSectors.h"

namespace Tessor::usb {

using schema::ConfigInfo;
using schema::DeviceCode;
using schema::DeviceResult;

StartSettings::StartSettings(Sptr<ConfigInfo> settings, DeviceResult result)
    : m_settings(std::move(settings)), m_result(std::move(result))
{
}

StartSettings StartSettings::of(const ConfigInfo& asked, const schema::UsbDevice& device,
                                const Sptr<schema::uniSerialNO>& serialNumbers)
{
    // Shared by both failures: it logs at level 3, refuses a copy so `asked` stays untouched, and
    // keeps code and cause the same in settings and result.
    const auto refused = [&](const DeviceResult& why) {
        CPLOG(3, "%s is not started with its settings: %s", device.getName(), why.cause().c_str());
        Sptr<ConfigInfo> refusing(new ConfigInfo(asked));
        refusing->refuse(why.cause(), why.code());
        refusing->setSerialNumbers(serialNumbers);
        return StartSettings(refusing, why);
    };
    const std::optional<int> sectors = startSectors(device);
    if (!sectors) {
        return refused(DeviceResult::failure(DeviceCode::NO_FLASH_INFO,
                                             "the device's capacity is not known: it is not identified yet"));
    }
    // A null from fitToDevice is taken as partitions the sectors cannot hold.
    Sptr<ConfigInfo> fitted = asked.fitToDevice(*sectors);
    if (!fitted) {
        return refused(DeviceResult::failure(DeviceCode::CAPACITY_TOO_SMALL,
                                             "the partitions are too large for the device's " +
                                                 std::to_string(*sectors) + " sectors"));
    }
    fitted->setSerialNumbers(serialNumbers);
    return StartSettings(fitted, DeviceResult::success());
}

}  // namespace Tessor::usb
