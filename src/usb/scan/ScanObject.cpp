/*
 * Base behaviour shared by scan engines: sizing the result bitmap, erasing the flash, fitting the
 * configuration table, downloading scan firmware and writing the sample over the flash. initScan
 * fixes the order as erase, then table fit, then table and firmware download, and stops at the
 * first failure. The hooks for listing scan addresses and taking read-back results do nothing by
 * default. orIntoBitmap writes through m_sectorBitmap, so that pointer has to be set first, as
 * makeSectorBitmap does.
 */
#include "usb/scan/ScanObject.h"

#include <algorithm>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/profile/EraseFailure.h"
#include "usb/scan/SampleFactory.h"
#include "usb/scan/ScanAction.h"
#include "usb/scan/ScanMode.h"
#include "usb/scan/ScanStop.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

ScanObject::ScanObject(schema::UsbDevice* device, const std::string& name)
    : BaseCmdData(device, name), m_table(device)
{
    init();
}

ScanObject::~ScanObject() = default;

int ScanObject::myInit()
{
    TESSOR_ASSERT(getDevice() != nullptr);
    // One bit per sector, rounded up to whole bytes: 1,000,003 sectors give 125,001 bytes.
    m_length = static_cast<int>(ceilDivide(static_cast<int64_t>(getDevice()->getDiskInfo()->getTotalSectors()), 8));
    CPLOG(7, "length of %s is %d", getName(), m_length);
    return 0;
}

int ScanObject::myInitLater()
{
    setAsGood();
    return 0;
}

DeviceResult ScanObject::scan()
{
    TESSOR_ASSERT(m_action);
    // A failure from the action gets the action's name added as context.
    return m_action->scan().within(std::string("scanning the flash (") + m_action->getName() + ")");
}

DeviceResult ScanObject::fitTable(const std::string& pass)
{
    if (!getDevice()->getCfgTable()->update(getDevice()).ok()) {
        return DeviceResult::failure(DeviceCode::CFG_TABLE_DOWNLOAD_FAILED,
                                     "the configuration table cannot be fitted to the flash for the " + pass);
    }
    return DeviceResult::success();
}

DeviceResult ScanObject::initScan()
{
    TESSOR_HAND_ON(erase());
    TESSOR_HAND_ON(fitTable("scan"));
    return updateCfgAndCode(CMD_EXTERNAL_AS_SCAN_CODE);
}

DeviceResult ScanObject::erase()
{
    const int erased = getDevice()->eraseChip();
    // eraseChip reports 0 on success and a negated device code otherwise.
    if (erased == 0) {
        return DeviceResult::success();
    }
    // A stop, an eject or the station's end cuts the erase between groups.
    if (erased != -schema::DeviceCode::ERASE_FAILED) {
        return DeviceResult::fromNegated(erased, "erasing the flash was stopped");
    }
    // Only a genuine -ERASE_FAILED reaches this point; every other negated code was passed on
    // above as it was.
    return eraseFailure(*getDevice(), "erasing the flash");
}

int ScanObject::getScanBlocksCount() { return 0; }

Sptr<schema::BaseAddress> ScanObject::getScanAddress(int /*index*/) { return {}; }

DeviceResult ScanObject::updateBitmap(const unsigned char* /*data*/, int /*index*/) { return DeviceResult::success(); }

DeviceResult ScanObject::orIntoBitmap(const unsigned char* data, int bytes, int start)
{
    return m_sectorBitmap->updateBitmap(data, bytes, start);
}

DeviceResult ScanObject::writePass(int pass)
{
    schema::UsbDevice* device = getDevice();
    TESSOR_ASSERT(m_mode);
    SampleFactory* samples = SampleFactory::instance();
    TESSOR_ASSERT(samples != nullptr);
    const char* sample = samples->getSampleBuffer(pass, false);
    const int sampleSectors = samples->getSectorCount();
    const schema::DiskInfo& disk = *device->getDiskInfo();
    const int perBlock = disk.getSectorsPerBlock();
    const int perChip = disk.getBlocksPerChip() * perBlock;
    const int perPage = disk.getSectorsPerPage();
    // The number of blocks in one group is repeat time times repeat step, with a step below 1
    // taken as 1. For example, a time of 4 and a step of 0 give groups of 4 blocks.
    const int step = m_mode->getRepeatTime() * std::max(m_mode->getRepeatStep(), 1);
    const int totalBlocks = disk.getTotalBlocks();
    for (int block = 0; block < totalBlocks; block += step) {
        const int64_t first = static_cast<int64_t>(block) * perBlock;
        // The last group is clipped to the end of the flash.
        const int64_t end = static_cast<int64_t>(std::min(block + step, totalBlocks)) * perBlock;
        for (int64_t sector = first; sector < end;) {
            // Data follow the device-wide sector through the sample, as the
            // read-back compares them.
            const int inSample = static_cast<int>(sector % sampleSectors);
            // A write never runs past a page, the group's end or the sample's end. With 8 sectors
            // a page and a 20-sector sample, sector 16 writes 4 sectors and sector 20 starts the
            // sample again at 0.
            const int count = static_cast<int>(std::min<int64_t>({perPage, end - sector, sampleSectors - inSample}));
            // The chip and the offset within the chip both come from the device-wide sector.
            const int chip = static_cast<int>(sector / perChip);
            if (device->writeFlashSectors(chip, static_cast<int>(sector % perChip), count,
                                          reinterpret_cast<const unsigned char*>(sample) + inSample * SECTOR_BYTES) !=
                0) {
                // The text is the system's own, though this is a write of the sample.
                CPLOG(3, "Read Sector Bitmap L1 table from Flash failed on device %s on phyical address : %d",
                      device->getName(), static_cast<int>(sector));
                // A sector that does not take the sample fails the read-back
                // like any other bad sector; the pass goes on.
            }
            // A stop is checked after each write, so a pass ends within one page of being asked
            // to.
            TESSOR_HAND_ON(stopAsked(*device, "writing the scan sample"));
            sector += count;
        }
    }
    return DeviceResult::success();
}

DeviceResult ScanObject::updateCfgAndCode(CMD_COMMON_T command)
{
    TESSOR_ASSERT(getDevice() != nullptr);
    // Only the scan-code download runs update4Scan with false; every other command runs it with
    // true. The table is written to RAM before the download, and a failed write skips the
    // download.
    m_table.update4Scan(command != CMD_EXTERNAL_AS_SCAN_CODE);
    TESSOR_HAND_ON(m_table.writeToRam());
    return m_table.downloadCode(command);
}

void ScanObject::makeSectorBitmap()
{
    schema::UsbDevice* device = getDevice();
    int number = 0;
    if (device->getDev() == nullptr) {
        CPLOG(3, "No device layer device is associated with %s", device->getName());
    } else {
        // With no device-layer device the bitmap is named with number 0.
        number = device->getDev()->slotIndex;
    }
    m_sectorBitmap = Sptr<SectorBitmap>(new SectorBitmap(device, "MyDevice" + std::to_string(number) + "Bitmap"));
}

// This changes the device's shared scan configuration, not just this engine.
void ScanObject::switchEccOff() { getDevice()->getScanConfig()->setEccStatus(false); }

}  // namespace Tessor::usb
