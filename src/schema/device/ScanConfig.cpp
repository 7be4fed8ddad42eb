/*
 * Resets and prints the scan settings of one run. All settings sit in one Values struct, so init
 * and the copying constructor handle them together.
 */
#include "schema/device/ScanConfig.h"

#include "schema/base/SystemInfo.h"
#include "schema/device/UsbDevice.h"

namespace Tessor::schema {

ScanConfig::ScanConfig(UsbDevice* device, const std::string& name) : BaseData(device, name)
{
    init();
}

ScanConfig::ScanConfig(const Sptr<ScanConfig>& other) : BaseData("ScanConfig"), m_values(other->m_values) {}

int ScanConfig::init()
{
    // Assigning a fresh Values restores the member defaults: auto mode 1, one scan, and ECC on
    // with 1 byte.
    m_values = Values();
    return 0;
}

void ScanConfig::debug()
{
    SystemInfo::debug("\tScanConfig Info :\n");
    SystemInfo::debug("\t\tScanLevel \t: %d, \tScanPriority \t: %d\n", m_values.level, m_values.priority);
    SystemInfo::debug("\t\tECC \t: %s, \tEccBytes \t: %d\n", m_values.eccStatus ? "YES" : "NO", m_values.eccBytes);
    SystemInfo::debug("\t\tScanSpeed \t: %d, \tScanTimes \t: %d\n", m_values.speed, m_values.times);
    SystemInfo::debug("\t\tScanAutoMode \t: %d, \tScanMode \t: %d\n", m_values.autoMode, m_values.mode);
}

}  // namespace Tessor::schema
