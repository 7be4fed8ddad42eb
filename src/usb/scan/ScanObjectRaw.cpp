/*
 * Runs the speed probe over the first PROBE_BLOCKS blocks. sectorsUsed and sectorOf map a packed
 * probe index onto whole groups of each block's usable sectors. writePass writes the pass's sample
 * over those sectors, and updateBitmap takes each read-back group and keeps a sector whose bit is
 * clear. scan runs the child actions in order and stops at the first one that leaves a good
 * sector, which getFirstGoodSector then gives as a sector counted from block 0.
 */
#include "usb/scan/ScanObjectRaw.h"

#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cmd/BitmapGeometry.h"
#include "usb/cmd/BitRange.h"
#include "usb/scan/SampleFactory.h"
#include "usb/scan/ScanActionRaw.h"
#include "usb/scan/ScanStop.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

ScanObjectSpeed::ScanObjectSpeed(schema::UsbDevice* device, const std::string& name, int blockCount)
    : ScanObject(device, name), m_blockCount(blockCount)
{
    init();
}

int ScanObjectSpeed::myInit()
{
    // The probe runs the child action; the parent only holds it.
    m_action = Sptr<ScanAction>(new ScanActionRaw(this, "ScanAction4Raw", SCAN_ACTION_SPEED));
    m_action->addData(Sptr<schema::BaseData>(new ScanActionRaw(this, "ScanAction4Raw", SCAN_ACTION_SPEED)));
    // Clearing the found sector makes hasFound false again, so a re-initialised probe starts from
    // nothing.
    m_firstGoodSector.reset();
    m_currentBlock = 0;
    return 0;
}

int ScanObjectSpeed::myInitLater()
{
    switchEccOff();
    return 0;
}

DeviceResult ScanObjectSpeed::initScan()
{
    TESSOR_HAND_ON(erase());
    return fitTable("speed probe");
}

DeviceResult ScanObjectSpeed::erase()
{
    // The probe's read-back shows a block that did not erase.
    (void)getDevice()->eraseBlocks(0, PROBE_BLOCKS);
    return DeviceResult::success();
}

int ScanObjectSpeed::sectorsUsed() const
{
    const BitmapGeometry geometry = BitmapGeometry::ofDevice(getDevice());
    constexpr int group = ScanActionRaw::GROUP_SECTORS;
    // Rounds down to whole groups: with 171 usable pages of 4 sectors and groups of 32, the 684
    // sectors become 672.
    return geometry.usablePages() * geometry.sectorsPerPage / group * group;
}

int ScanObjectSpeed::sectorOf(int index) const
{
    const int used = sectorsUsed();
    // The used sectors sit end to end in the index, so the quotient picks the probe block and the
    // remainder the sector inside it. For example, with 672 used of 1024 a block, index 680 is
    // block 1, sector 8, giving 1032.
    return index / used * getDevice()->getDiskInfo()->getSectorsPerBlock() + index % used;
}

Sptr<schema::BaseAddress> ScanObjectSpeed::getScanAddress(int index)
{
    schema::UsbDevice* device = getDevice();
    TESSOR_ASSERT(device != nullptr);
    const int used = sectorsUsed();
    // Indexes past both probe blocks return none, which ends writePass's loop.
    if (index >= PROBE_BLOCKS * used) {
        return {};
    }
    m_currentBlock = index / used;
    const schema::DiskInfo& disk = *device->getDiskInfo();
    const int sector = sectorOf(index);
    return Sptr<schema::BaseAddress>(new schema::BaseAddress(device, sector / disk.getSectorsPerBlock(),
                                                             sector % disk.getSectorsPerBlock() /
                                                                 disk.getSectorsPerPage(),
                                                             sector % disk.getSectorsPerPage()));
}

DeviceResult ScanObjectSpeed::writePass(int pass)
{
    schema::UsbDevice* device = getDevice();
    SampleFactory* samples = SampleFactory::instance();
    const int sampleSectors = samples->getSectorCount();
    TESSOR_ASSERT(sampleSectors % 8 == 0);
    const unsigned char* sample = reinterpret_cast<const unsigned char*>(samples->getSampleBuffer(pass, false));
    constexpr int group = ScanActionRaw::GROUP_SECTORS;
    // Steps one group at a time; each write covers the group's sectors from the address on.
    for (int i = 0;; i += group) {
        Sptr<schema::BaseAddress> address = getScanAddress(i);
        if (!address) {
            break;
        }
        // The sample follows the device-wide sector, as the read-back compares it.
        const unsigned char* data = sample + address->getPhyAddress() % sampleSectors * SECTOR_BYTES;
        if (device->writeFlashSectors(address, group, data) != 0) {
            // Sectors that do not take the sample fail the read-back and are
            // simply not chosen; the probe goes on.
            CPLOG(3, "'%s' execute %s scan algorithm failed when write to flash", device->getName(), getName());
        }
        // A stop request is checked after every group and ends the pass with its result.
        if (DeviceResult stopped = stopAsked(*device, "writing the sample"); !stopped.ok()) {
            m_currentBlock = 0;
            return stopped;
        }
    }
    m_currentBlock = 0;
    return DeviceResult::success();
}

DeviceResult ScanObjectSpeed::updateBitmap(const unsigned char* data, int index)
{
    for (int k = 0; k < ScanActionRaw::GROUP_SECTORS; ++k) {
        // Takes the first clear bit of this group through sectorOf; a later group with a clear bit
        // replaces the sector kept.
        if (!BitRange::test(data, k)) {
            m_firstGoodSector = sectorOf(index + k);
            break;
        }
    }
    return DeviceResult::success();
}

DeviceResult ScanObjectSpeed::scan()
{
    constexpr const char* kStep = "probing the scan speed";
    schema::UsbDevice* device = getDevice();
    TESSOR_ASSERT(m_action);
    // Each child action scans in turn. A found sector ends the probe with success even when that
    // child's scan failed, since the sector check comes before the result check.
    for (Sptr<schema::BaseData> child = m_action->getNextData({}); child; child = m_action->getNextData(child)) {
        Sptr<ScanAction> action(child);
        TESSOR_ASSERT(action);
        const DeviceResult scanned = action->scan();
        if (m_firstGoodSector) {
            return DeviceResult::success();
        }
        // A stop request is reported ahead of the child's own failure.
        TESSOR_HAND_ON(stopAsked(*device, kStep));
        if (!scanned.ok()) {
            CPLOG(3, "device %s execute scan of %s failed", device->getName(), action->getName());
            return DeviceResult::failure(DeviceCode::SPEED_PROBE_FAILED, std::string(kStep) + " (" +
                                                                             action->getName() + "): " +
                                                                             scanned.cause());
        }
    }
    return DeviceResult::success();
}

}  // namespace Tessor::usb
