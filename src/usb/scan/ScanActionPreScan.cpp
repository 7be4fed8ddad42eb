/*
 * Pre-scan pass over one mode. Each reading erases, writes its pass and reads back. Small-page
 * firmware goes through the base address walk, with one extra write and two extra read-backs.
 * Other firmware sends a pattern per scan sector and packs each answer into one bitmap that the
 * engine receives whole at offset 0. The bitmap is sized in myInit from the engine's block count
 * and refilled with 0xFF before every reading.
 */
#include "usb/scan/ScanActionPreScan.h"

#include <algorithm>
#include <cstring>

#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/scan/PatternBlock.h"
#include "usb/scan/ScanLimits.h"
#include "usb/scan/ScanMode.h"
#include "usb/scan/ScanObject.h"
#include "usb/scan/ScanStop.h"

namespace Tessor::usb {

using schema::DeviceResult;

ScanActionPreScan::ScanActionPreScan(ScanObject* engine, const std::string& name, _SCAN_ACTION_TYPE type)
    : ScanAction(engine, name, type)
{
    // Called here rather than in the base constructor so that init's call to myInit reaches this
    // class's override.
    init();
}

int ScanActionPreScan::myInit()
{
    m_workLength = SECTOR_BYTES;
    const schema::DiskInfo& disk = *getDevice()->getDiskInfo();
    // One bit per sector of all scan blocks. For example, 4 blocks of 256 sectors give 128 bytes.
    m_preScanBitmap.assign(static_cast<size_t>(m_engine->getScanBlocksCount()) * disk.getSectorsPerBlock() / 8, 0xFF);
    return 0;
}

DeviceResult ScanActionPreScan::scan()
{
    schema::UsbDevice* device = getDevice();
    TESSOR_ASSERT(device->getScanConfig());
    const bool smallPage = isSmallPageFirmware(device);
    for (int reading = 0; reading < 2; ++reading) {
        // A sample block that does not erase shows as errors in the readings
        // of its mode, which is what the pre-scan weighs.
        (void)m_engine->erase();
        TESSOR_HAND_ON(m_engine->writePass(reading));
        TESSOR_HAND_ON(myScan(reading));
        if (smallPage) {
            TESSOR_HAND_ON(m_engine->writePass(reading));
            TESSOR_HAND_ON(myScan(reading));
            TESSOR_HAND_ON(myScan(reading));
        }
    }
    return DeviceResult::success();
}

DeviceResult ScanActionPreScan::myScan(int reading)
{
    schema::UsbDevice* device = getDevice();
    if (isSmallPageFirmware(device)) {
        return ScanAction::myScan(reading);
    }
    Sptr<ScanMode> mode = m_engine->getScanMode();
    TESSOR_ASSERT(mode);
    const schema::DiskInfo& disk = *device->getDiskInfo();
    const int perPage = disk.getSectorsPerPage();
    const int perChip = disk.getBlocksPerChip() * disk.getSectorsPerBlock();
    // A repeat step below 1 still jumps one whole block.
    const int jump = disk.getSectorsPerBlock() * std::max(mode->getRepeatStep(), 1);
    m_repeat = mode->getRepeatTime();
    CPLOG(7, "PRESCAN READ jumpSectors=%d,repeatTime =%d", jump, m_repeat);
    // Refilled so that bytes no sector reaches this reading stay 0xFF rather than keeping the last
    // reading's flags.
    std::fill(m_preScanBitmap.begin(), m_preScanBitmap.end(), 0xFF);
    std::vector<unsigned char> result(2048, 0xFF);
    PatternBlock pattern(device);
    // Each scan sector adds one bit per sector of m_repeat pages. For example, repeat 4 with 8
    // sectors a page adds 4 bytes.
    const size_t entry = static_cast<size_t>(m_repeat) * perPage / 8;
    size_t at = 0;
    for (const int s : m_engine->getScanSectors()) {
        if (!pattern.send(s, perChip, 2, jump, m_repeat, result.data())) {
            CPLOG(3, "Read Bitmap of scan sector for device %s failed", device->getName());
            return device->failed(schema::DeviceCode::ACCESS_FAILED, "reading the pre-scan results");
        }
        // Clipped to the bitmap's remaining room, so scan sectors past its end copy nothing.
        const size_t n = std::min(entry, m_preScanBitmap.size() - at);
        std::memcpy(m_preScanBitmap.data() + at, result.data(), n);
        at += n;
        TESSOR_HAND_ON(stopAsked(*device, "reading the pre-scan results"));
    }
    return m_engine->updateBitmap(m_preScanBitmap.data(), 0);
}

unsigned char* ScanActionPreScan::readScanAddress(Sptr<schema::BaseAddress> address, int /*reading*/)
{
    TESSOR_ASSERT(m_engine->getScanMode());
    schema::UsbDevice* device = getDevice();
    if (!isSmallPageFirmware(device)) {
        // On this path myScan does not walk addresses, so the buffer is handed back unchanged.
        return m_readBuffer;
    }
    return readPageUnits(address);
}

DeviceResult ScanActionPreScan::compareScanAddress(Sptr<schema::BaseAddress> address, int /*reading*/)
{
    return handToEngine(address);
}

}  // namespace Tessor::usb
