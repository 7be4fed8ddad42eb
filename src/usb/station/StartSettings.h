// The settings a device is started with, decided in one place for both front
// ends: the settings asked fitted to the sectors the device offers a start,
// their units laid out by the fit (an encrypted first partition's login and
// hidden units too), with the station's serial counter to draw from; or why
// the device cannot be started with them. Units the fit cannot lay fail the
// device where they are laid within the sectors the run writes them to: a
// user run's at its start, a factory run's once its low format knows the
// sectors its block sets give.
#pragma once

#include "schema/base/DeviceResult.h"
#include "schema/base/Sptr.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/UsbDevice.h"

namespace Tessor::schema {
class uniSerialNO;
}

namespace Tessor::usb {

class [[nodiscard]] StartSettings {
public:
    static StartSettings of(const schema::ConfigInfo& asked, const schema::UsbDevice& device,
                            const Sptr<schema::uniSerialNO>& serialNumbers);

    // Success, or why not: NO_FLASH_INFO while the device's sectors are not
    // known, CAPACITY_TOO_SMALL for partitions it cannot hold.
    const schema::DeviceResult& result() const { return m_result; }
    // What the device is started with: the settings fitted, or on a
    // failure the settings asked refusing with it, so the device fails
    // with its code and cause before anything is touched.
    const Sptr<schema::ConfigInfo>& settings() const { return m_settings; }

private:
    StartSettings(Sptr<schema::ConfigInfo> settings, schema::DeviceResult result);

    Sptr<schema::ConfigInfo> m_settings;
    schema::DeviceResult m_result;
};

}  // namespace Tessor::usb
