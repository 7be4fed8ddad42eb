/*
 * Reads a device's version reply. The first four bytes are compared with a signature to tell
 * whether the device has a configuration table, byte 5 gives the controller type and bytes 4 to 7
 * are kept as text. Bytes 4, 6 and 7 give the version number, which setVersionNumber accepts only
 * from the known set; any other value becomes VERSION_6706, marked not known.
 */
#include "schema/device/VersionInfo.h"

#include <cstdint>
#include <cstring>

#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"

namespace Tessor::schema {

VersionInfo::VersionInfo(VERSION_T version, unsigned char controllerType, bool hasCfgTable)
    : m_hasCfgTable(hasCfgTable), m_controllerType(controllerType), m_versionNumber(version)
{
}

// Uses the chip set from the USB configuration.
VersionInfo::VersionInfo(const void* raw) : VersionInfo(raw, UsbConfiguration::instance()->getChipSet()) {}

VersionInfo::VersionInfo(const void* raw, int chipSet)
{
    const auto* bytes = static_cast<const unsigned char*>(raw);
    uint32_t signature;
    // Copied instead of read through a cast, so the buffer needn't be aligned. The comparison uses
    // the host's byte order.
    std::memcpy(&signature, bytes, sizeof(signature));
    m_hasCfgTable = signature == CFG_TABLE_SIGNATURE;
    m_controllerType = bytes[5];
    // Exactly four bytes, zero bytes included.
    m_versionText.assign(reinterpret_cast<const char*>(bytes) + 4, 4);
    if (chipSet == CHIPSET_6605 && !m_hasCfgTable) {
        // An untabled 6605 answers ".?0p"; anything else leaves the version
        // outside the known set so the version check rejects the device.
        bool known = bytes[4] == '.' && bytes[6] == '0' && bytes[7] == 'p';
        m_versionNumber = known ? VERSION_6605 : VERSION_UNSET;
    } else {
        // Each byte is read as a signed char before it is weighted.
        auto digit = [bytes](int i) { return static_cast<int>(static_cast<signed char>(bytes[i])); };
        // The weighted sum, minus a fixed offset, must land on one of the values setVersionNumber
        // accepts.
        setVersionNumber(digit(4) * 100 + digit(6) * 10 + digit(7) - 5328);
    }
    CPLOG(7, "Version Info : hasConfigTable : %s;\tControlerType : %d; version : %d",
          m_hasCfgTable ? "YES" : "NO", m_controllerType, m_versionNumber);
}

void VersionInfo::setVersionNumber(int n)
{
    switch (n) {
    case VERSION_6706:
    case VERSION_6716:
    case VERSION_6716V31:
    case VERSION_6716V32:
    case VERSION_6726:
    case VERSION_6605:
        m_versionNumber = static_cast<VERSION_T>(n);
        m_versionKnown = true;
        return;
    default:
        // An unknown number is not an error: the device is treated as a 6706, and m_versionKnown
        // tells the two cases apart.
        CPLOG(4, "Unrecongnized firmware version : %d. Used as default 6706 device", n);
        m_versionNumber = VERSION_6706;
        m_versionKnown = false;
    }
}

}  // namespace Tessor::schema
