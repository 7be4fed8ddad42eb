// Identifies a device's NAND flash from its chip ids and the flash-chip
// table, or from the forced flash model of the settings.
#pragma once

#include <string>

#include "schema/base/DeviceResult.h"
#include "schema/base/Sptr.h"
#include "usb/profile/BaseProfile.h"
#include "usb/profile/FlashIdReader.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::schema {
class UsbDevice;
}

namespace Tessor::usb {

class ProfileFlash : public Tessor::schema::BaseProfile {
public:
    ProfileFlash();
    ~ProfileFlash() override = default;

    // Builds a new FlashInfo; when the flash cannot be identified, fails
    // with DeviceCode::NO_FLASH_ID and why.
    Tessor::schema::DeviceResult parseFlashId(FlashIdReader* device);
    Tessor::schema::DeviceResult parseFlashId(Tessor::schema::UsbDevice* device);
    // The part of the forced flash model, without reading ids; fails as parseFlashId.
    Tessor::schema::DeviceResult setFlashId(FlashIdReader* device);
    Sptr<FlashInfo> getFlashInfo() const { return m_flashInfo; }
    // Why the station's flash-chip table cannot be used: the first text of
    // a section longer than its field, which a read would cut, told as a
    // profile's; empty when there is none.
    static std::string tableRefusal();

protected:
    // Reads the id of the chip at the current chip count; `answered` tells
    // whether a chip is there. Fails when the device failed the read.
    Tessor::schema::DeviceResult readOneChip(FlashIdReader* device, FLASH_TYPES kind, bool& answered);
    [[nodiscard]] bool getFlashIdByModel(const std::string& model, std::string& idString, const std::string& file);

private:
    void reset();
    // Each of these fails as parseFlashId does.
    // Reads the ids of the chips that answer.
    Tessor::schema::DeviceResult probeChips(FlashIdReader* device);
    // Chip 0's id from the section of the forced flash model.
    Tessor::schema::DeviceResult takeForcedModel();
    // The section of the flash file that holds `model`, into `section`.
    Tessor::schema::DeviceResult findModelSection(const std::string& model, std::string& section);
    uint32_t chipZeroId() const;
    // Reads the part of the current section into the FlashInfo.
    Tessor::schema::DeviceResult readPart(const char* deviceName);

    Sptr<FlashInfo> m_flashInfo;
    int m_chips;
    unsigned char m_ids[4][4];
    bool m_dualChannel;
    bool m_dualDie;
};

}  // namespace Tessor::usb
