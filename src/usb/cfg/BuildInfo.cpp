/*
 * Fills, packs and writes the one-sector build-information record. myInit sets defaults with the
 * current versions and time, finish copies capacities, scan choices and password from the device's
 * settings for a new build, and rewritten refreshes only versions, time and real capacity.
 * describe lists the sector's fields once, and serialize and reverseSerialize run that list
 * through transferRecord with PackFields or UnpackFields. A Stamp carries the tool version and
 * build time between the two forms. writeFlash programs the packed sector to each page
 * TlcPages::writeOrder gives, and validateFlash reads one sector back and compares every byte.
 */
#include "usb/cfg/BuildInfo.h"

#include <algorithm>
#include <cstring>

#include "core/Sector.h"
#include "platform/taval/Taval.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/BuildInfoSector.h"
#include "usb/cfg/FieldTransfer.h"
#include "usb/cfg/TlcPages.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

using schema::SystemInfo;

namespace {

// High half shifted into the top 32 bits and low half below, so fileTimeOf can split the ticks
// back exactly.
uint64_t ticksOf(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

FILETIME fileTimeOf(uint64_t ticks)
{
    // Brace order follows FILETIME's members, low part first and then high part.
    return FILETIME{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

}  // namespace

BuildInfo::BuildInfo(CfgTable* table) : BaseCmdData("BuildInfo"), m_table(table) { init(); }

BuildInfo::~BuildInfo() { CPLOG(7, "~BuildInfo deconstruct !"); }

void BuildInfo::takeVersions()
{
    const schema::UsbConfiguration* configuration = schema::UsbConfiguration::instance();
    m_toolVersion = configuration->getVersion();
    const _HW_VERSION_T* hw = configuration->getHwVersion();
    // Without a hardware version record the code version is 0; otherwise it is cut to 16 bits.
    m_codeVersion = hw != nullptr ? static_cast<uint16_t>(hw->version) : 0;
}

int BuildInfo::myInit()
{
    // The record always takes exactly one sector.
    m_length = SECTOR_BYTES;
    takeVersions();
    m_buildTime = SystemInfo::getSystemClock(nullptr);
    m_scanPriority = m_scanLevel = m_eccBytes = 0;
    m_autoScanMode = 0;
    m_scanBlockMode = m_scanPageMode = 0;
    m_realCapacity = m_totalCapacity = m_badSectors = 0;
    return 0;
}

schema::DeviceResult BuildInfo::finish(schema::UsbDevice* device)
{
    // Always reports success; missing settings or disk trip assertions rather than returning a
    // failure.
    finish(CfgDeviceView::of(device));
    return schema::DeviceResult::success();
}

void BuildInfo::finish(const CfgDeviceView& device)
{
    TESSOR_ASSERT(device.settings && device.disk);
    const schema::ConfigInfo& settings = *device.settings;
    // Capacities are stored as 32-bit sector counts, so larger values are truncated by these
    // casts.
    m_realCapacity = static_cast<uint32_t>(settings.getRealCapacity());
    m_configCapacity = static_cast<uint32_t>(settings.getConfigCapacity());
    takeVersions();
    m_totalCapacity = static_cast<uint32_t>(device.disk->getTotalSectors());
    m_buildTime = SystemInfo::getSystemClock(nullptr);
    Sptr<schema::ScanConfig> scan = settings.getScanConfig();
    TESSOR_ASSERT(scan);
    m_eccBytes = static_cast<uint8_t>(scan->getEccBytes());
    m_scanPriority = static_cast<uint8_t>(scan->getScanPriority());
    m_scanLevel = static_cast<uint8_t>(scan->getScanLevel());
    // With the default limit at most 17 characters are kept, so byte 18 stays zero and the stored
    // password ends in a terminator.
    setPassword(settings.getPassword(), kPasswordSize);
    // A fresh build starts with no bad sectors recorded.
    m_badSectors = 0;
    CPLOG(7, "BuildInfo scan level %d", m_scanLevel);
    CPLOG(7, "BuildInfo ecc bytes %d", m_eccBytes);
}

void BuildInfo::rewritten(const CfgDeviceView& device)
{
    TESSOR_ASSERT(device.settings);
    takeVersions();
    m_buildTime = SystemInfo::getSystemClock(nullptr);
    // Only the real capacity is taken from the settings again; the configured capacity keeps the
    // value read from the device.
    m_realCapacity = static_cast<uint32_t>(device.settings->getRealCapacity());
}

template <class Io, class Self, class StampT>
void BuildInfo::describe(const Io& io, Self& b, StampT& stamp, BuildInfoSector& s)
{
    io.field(s.toolVersion, stamp.toolVersion);
    io.field(s.codeVersion, b.m_codeVersion);
    io.field(s.buildTime, stamp.buildTime);
    io.field(s.scanBlockMode, b.m_scanBlockMode);
    io.field(s.scanPageMode, b.m_scanPageMode);
    io.field(s.eccBytes, b.m_eccBytes);
    io.field(s.scanPriority, b.m_scanPriority);
    io.field(s.scanLevel, b.m_scanLevel);
    io.field(s.autoScanMode, b.m_autoScanMode);
    io.field(s.realCapacity, b.m_realCapacity);
    io.field(s.configCapacity, b.m_configCapacity);
    io.field(s.totalCapacity, b.m_totalCapacity);
    io.field(s.badSectors, b.m_badSectors);
    io.field(s.password, b.m_password);
}

int BuildInfo::serialize(void* sector)
{
    FILETIME time{};
    // The build time goes into the sector as 64-bit file-time ticks, and the tool version as a
    // 32-bit number.
    SystemInfo::getFileTime(&time, m_buildTime);
    const Stamp stamp{static_cast<uint32_t>(m_toolVersion.getVersion()), ticksOf(time)};
    // A const reference makes describe instantiate with const members for packing.
    const BuildInfo& self = *this;
    transferRecord<BuildInfoSector>(PackFields{}, sector,
                                    [&](BuildInfoSector& s) { describe(PackFields{}, self, stamp, s); });
    CPLOG(7, "BuildInfo serialization scanPriority=%d", m_scanPriority);
    CPLOG(7, "BuildInfo serialization finished");
    return 0;
}

int BuildInfo::reverseSerialize(void* sector)
{
    // The unpack fills the Stamp first; its ticks and version are converted back into members
    // afterwards.
    Stamp stamp;
    transferRecord<BuildInfoSector>(UnpackFields{}, sector,
                                    [&](BuildInfoSector& s) { describe(UnpackFields{}, *this, stamp, s); });
    m_toolVersion = schema::AppVersion(static_cast<int>(stamp.toolVersion));
    const FILETIME time = fileTimeOf(stamp.buildTime);
    m_buildTime = SystemInfo::getSystemClock(&time);
    CPLOG(7, "reverseSerialize get the passWord is=%s", maskedPassword());
    CPLOG(7, "BuildInfo reverse serialization finished");
    return 0;
}

void BuildInfo::setPassword(const std::string& password, size_t max)
{
    std::memset(m_password, 0, sizeof m_password);
    // The smallest of the three limits keeps the copy inside the buffer: a 25-character password
    // with the default limit keeps 17 characters and a zero byte.
    std::memcpy(m_password, password.data(), std::min({password.size(), max, sizeof m_password}));
}

void BuildInfo::dumpSector(const void* sector, const char* title)
{
    BuildInfoSector masked;
    // Works on a copy, so the caller's sector is untouched when the password is zeroed before the
    // dump.
    std::memcpy(&masked, sector, sizeof masked);
    std::memset(masked.password, 0, sizeof masked.password);
    SystemInfo::debugBuffer(&masked, sizeof masked, title);
}

// The password never reaches the log in clear.
const char* BuildInfo::maskedPassword() const { return m_password[0] != '\0' ? "******" : ""; }

DeviceResult BuildInfo::writeFlash(schema::UsbDevice* device)
{
    unsigned char sector[SECTOR_BYTES];
    serialize(sector);
    Sptr<schema::BaseAddress> address = getAddress();
    // With no page allocated it fails before touching the device.
    if (!address) {
        CPLOG(3, "Address is not allocated for BuildInfo, so write to flash failed");
        return DeviceResult::failure(DeviceCode::CFG_TABLE_WRITE_FAILED,
                                     "no page is allocated for the build information");
    }
    TESSOR_ASSERT(device != nullptr);
    // Writes the same sector to every page in the order given; the first failure returns at once,
    // and pages already written stay written.
    for (const Sptr<schema::BaseAddress>& page : TlcPages::writeOrder(device, address)) {
        CPLOG(5, "BuildIndo write flash at %s", page->logData());
        if (device->writeFlashSectors(page, 1, sector) != 0) {
            CPLOG(3, "Write BuildInfo on %d of device %s failed", page->getPhyAddress(), device->getName());
            dumpSector(sector, "Dump BuildInfo");
            return device->failed(DeviceCode::CFG_TABLE_WRITE_FAILED, "programming the build information");
        }
    }
    CPLOG(7, "password = %s Write BuildInfo on %s", maskedPassword(), address->logData());
    return DeviceResult::success();
}

DeviceResult BuildInfo::validateFlash(schema::UsbDevice* device)
{
    unsigned char sector[SECTOR_BYTES];
    serialize(sector);
    Sptr<schema::BaseAddress> address = getAddress();
    if (!address) {
        return DeviceResult::failure(DeviceCode::CFG_TABLE_WRITE_FAILED,
                                     "no page is allocated for the build information");
    }
    // Only the allocated address itself is read back, not the other pages writeFlash programmed.
    const unsigned char* read = device->readFlashSectors(address, 1);
    if (read == nullptr) {
        CPLOG(3, "Read BuildInfo on %s of device %s failed", address->logData(), device->getName());
        return device->failed(DeviceCode::CFG_TABLE_WRITE_FAILED, "reading the build information back");
    }
    // Compares the whole sector, so any field serialized differently from what is stored fails the
    // check.
    if (std::memcmp(read, sector, SECTOR_BYTES) != 0) {
        CPLOG(3, "BuildInfo on %s of device %s differs from the one written", address->logData(), device->getName());
        dumpSector(read, "Read out BuildInfo");
        return DeviceResult::failure(DeviceCode::CFG_TABLE_WRITE_FAILED,
                                     "the build information read back differs from it");
    }
    return DeviceResult::success();
}

void BuildInfo::debug()
{
    SystemInfo::debug("\tBuildInfo Info :\n");
    SystemInfo::debug("\t\tToolVersion : %d(%s) \n", m_toolVersion.getVersion(), m_toolVersion.getVersionString());
    SystemInfo::debug("\t\tExternalCodeVersion : %d \n\n", m_codeVersion);
    // The build time is printed only when one is set.
    if (m_buildTime) {
        const schema::SystemClock& t = *m_buildTime;
        SystemInfo::debug("\t\tBuildTime : %d-%d-%d %d:%d:%d \n\n", t.year, t.month, t.day, t.hour, t.minute,
                          t.second);
    }
    SystemInfo::debug("\t\tScanBlockMode : %d \n", static_cast<int>(m_scanBlockMode));
    SystemInfo::debug("\t\tScanPageMode : %d \n\n", static_cast<int>(m_scanPageMode));
    SystemInfo::debug("\t\tEccBytes : %d \n", m_eccBytes);
    SystemInfo::debug("\t\tScanPriority : %d \n\n", m_scanPriority);
    SystemInfo::debug("\t\tAutoScanMode : %d \n", m_autoScanMode);
    // Capacities are stored in sectors and are shown here in megabytes through SECTORS_PER_MB.
    SystemInfo::debug("\t\tRealCapacity : %d Mb\n", static_cast<int>(m_realCapacity / SECTORS_PER_MB));
    SystemInfo::debug("\t\tConfigCapacity : %d Mb\n", static_cast<int>(m_configCapacity / SECTORS_PER_MB));
    SystemInfo::debug("\t\tTotalCapacity : %d Mb\n\n", static_cast<int>(m_totalCapacity / SECTORS_PER_MB));
    SystemInfo::debug("\t\tBadSectors : %d \n", static_cast<int>(m_badSectors));
}

}  // namespace Tessor::usb
