/*
 * Builds the host-side scan samples. Each sample's byte length follows from its sector count and
 * type, and any attempt to write one to the device's flash is refused with a failure.
 */
#include "usb/scan/ScanSample.h"


#include "core/Sector.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

ScanSample::ScanSample(int sectorCount, _SAMPLE_TYPE type)
    : BaseCmdData("ScanSample"), m_sectorCount(sectorCount), m_type(type)
{
}

ScanSample::ScanSample(const std::string& name, const char* data, int sectorCount, _SAMPLE_TYPE type)
    : BaseCmdData(name), m_sectorCount(sectorCount), m_type(type)
{
    // Samples are large: filled once, from their bytes.
    initWith(data);
}

int ScanSample::myInit()
{
    const bool zones = m_type == _SAMPLE_TYPE::ScanSampleEcc || m_type == _SAMPLE_TYPE::ScanSampleEccReverse;
    // Error-correction cuts take ZONE_SIZE bytes per sector and the others a whole sector, so 8
    // sectors of ScanSampleEcc give 8 × 16 = 128 bytes.
    m_length = m_sectorCount * (zones ? ZONE_SIZE : SECTOR_BYTES);
    return 0;
}

DeviceResult ScanSample::writeFlash(schema::UsbDevice* /*device*/)
{
    CPLOG(3, "%s is a host sample and is never written to flash", getName());
    return DeviceResult::failure(DeviceCode::SCAN_FAILED,
                                 std::string(getName()) + " is a host sample and is never written to flash");
}

}  // namespace Tessor::usb
