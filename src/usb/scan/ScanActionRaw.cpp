/*
 * Raw scan pass: reads the flash back in groups of GROUP_SECTORS sectors and compares each sector
 * with the scan sample. Each failing sector sets its bit in the group's flags in m_work, and the
 * flags go to the engine at the group's index. The walk ends when addresses run out or the engine
 * reports a find. The ECC variants compare the sample's zones as well, tolerating a configured
 * number of differing bytes.
 */
#include "usb/scan/ScanActionRaw.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/data/BaseCmdData.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/BitRange.h"
#include "usb/scan/SampleFactory.h"
#include "usb/scan/ScanObject.h"
#include "usb/scan/ScanStop.h"

namespace Tessor::usb {

using schema::DeviceResult;

namespace {
// One flag bit per sector of a group.
constexpr int kFlagBytes = ScanActionRaw::GROUP_SECTORS / 8;
constexpr int kZoneBytes = ScanSample::ZONE_SIZE;
// A zone starts with three plain bytes followed by ten packed 10-bit codes.
constexpr int kZoneLeadBytes = 3;
constexpr int kZoneCodes = 10;
}

ScanActionRaw::ScanActionRaw(ScanObject* engine, const std::string& name, _SCAN_ACTION_TYPE type)
    : ScanAction(engine, name, type)
{
    init();
}

int ScanActionRaw::myInit()
{
    m_workLength = 4096;
    return 0;
}

DeviceResult ScanActionRaw::myScan(int reading)
{
    schema::UsbDevice* device = getDevice();
    TESSOR_ASSERT(device != nullptr);
    TESSOR_ASSERT(SampleFactory::instance()->getSectorCount() % 8 == 0);
    // Address indexes step a whole group at a time, and the same index places the group's flags in
    // the engine's bitmap.
    for (int i = 0;; i += GROUP_SECTORS) {
        Sptr<schema::BaseAddress> address = m_engine->getScanAddress(i);
        if (!address) {
            return DeviceResult::success();
        }
        if (readScanAddress(address, reading) == nullptr) {
            CPLOG(3, "'%s' execute %s scan algorithm failed when write to flash", device->getName(), getName());
            return device->failed(schema::DeviceCode::SCAN_FAILED, "reading the sample back");
        }
        TESSOR_HAND_ON(stopAsked(*device, "reading the sample back"));
        // Each group reports its own failures.
        std::memset(m_work.data(), 0, kFlagBytes);
        TESSOR_HAND_ON(compareScanAddress(address, reading));
        TESSOR_HAND_ON(m_engine->updateBitmap(m_work.data(), i));
        // Stops as soon as the engine reports a find; the remaining groups are not read.
        if (m_engine->hasFound()) {
            return DeviceResult::success();
        }
    }
}

unsigned char* ScanActionRaw::readScanAddress(Sptr<schema::BaseAddress> address, int /*reading*/)
{
    CPLOG(7, "read out the Flash using ecc ,SecotrNo %d, Sector Count %d", address->getPhyAddress(),
          getCountOfSectors());
    m_readBuffer = getDevice()->readFlashSectors(address, GROUP_SECTORS);
    return m_readBuffer;
}

DeviceResult ScanActionRaw::compareScanAddress(Sptr<schema::BaseAddress> address, int reading)
{
    SampleFactory* samples = SampleFactory::instance();
    const int sampleSectors = samples->getSectorCount();
    const unsigned char* sample = reinterpret_cast<const unsigned char*>(samples->getSampleBuffer(reading, false));
    const int64_t first = address->getPhyAddress();
    for (int k = 0; k < GROUP_SECTORS; ++k) {
        // The sample is followed by device-wide sector, as it was written.
        const unsigned char* expected = sample + ((first + k) % sampleSectors) * SECTOR_BYTES;
        if (std::memcmp(m_readBuffer + k * SECTOR_BYTES, expected, SECTOR_BYTES) != 0) {
            BitRange::set(m_work.data(), k);
        }
    }
    return DeviceResult::success();
}

void ScanActionRaw::compareScanAddressEcc(Sptr<schema::BaseAddress> address, int reading)
{
    SampleFactory* samples = SampleFactory::instance();
    const int sampleSectors = samples->getSectorCount();
    const auto* sample = reinterpret_cast<const unsigned char*>(samples->getSampleBuffer(reading, false));
    const auto* zones = reinterpret_cast<const unsigned char*>(samples->getSampleBuffer(reading, true));
    const int tolerated = getDevice()->getScanConfig()->getEccBytes();
    const int sectors = getCountOfSectors();
    const int64_t first = address->getPhyAddress();
    for (int s = 0; s < sectors; ++s) {
        const int64_t inSample = (first + s) % sampleSectors;
        const unsigned char* data = m_readBuffer + s * SECTOR_BYTES;
        // The read buffer holds all data sectors first, then one zone per sector in the same
        // order.
        const unsigned char* zone = m_readBuffer + sectors * SECTOR_BYTES + s * kZoneBytes;
        const unsigned char* expectedData = sample + inSample * SECTOR_BYTES;
        const unsigned char* expectedZone = zones + inSample * kZoneBytes;
        int differing = 0;
        // Counting stops once the tolerance is passed. With a tolerance of 4, the fifth differing
        // byte flags the sector, and a sector with exactly 4 differing bytes is not flagged.
        for (int b = 0; b < SECTOR_BYTES + kZoneBytes && differing <= tolerated; ++b) {
            const bool differs =
                b < SECTOR_BYTES ? data[b] != expectedData[b] : zone[b - SECTOR_BYTES] != expectedZone[b - SECTOR_BYTES];
            differing += differs ? 1 : 0;
        }
        if (differing > tolerated) {
            BitRange::set(m_work.data(), s);
        }
    }
}

uint16_t ScanActionRaw::getEccCode(const unsigned char* zone, int i)
{
    // Reads a little-endian 16-bit word at the code's first byte, shifts out its bit offset and
    // keeps 10 bits. Code 3 starts at bit 30, which is byte 6 of the zone with a shift of 6. Code
    // 3 therefore spans bytes 6 and 7. A shift of at most 6 plus 10 bits always fits in the word.
    const int bit = 10 * i;
    const auto* word = reinterpret_cast<const Le16*>(zone + kZoneLeadBytes + bit / 8);
    return static_cast<uint16_t>((word->get() >> (bit % 8)) & 0x3FF);
}

uint16_t ScanActionRaw::compareEccZone(const unsigned char* zone, const unsigned char* other)
{
    // The result counts differing lead bytes plus differing codes, so it ranges from 0 to 13.
    uint16_t differing = 0;
    for (int b = 0; b < kZoneLeadBytes; ++b) {
        differing += zone[b] != other[b] ? 1 : 0;
    }
    for (int i = 0; i < kZoneCodes; ++i) {
        differing += getEccCode(zone, i) != getEccCode(other, i) ? 1 : 0;
    }
    return differing;
}

}  // namespace Tessor::usb
