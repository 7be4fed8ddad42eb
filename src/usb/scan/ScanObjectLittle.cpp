/*
 * Walks every sector of the device as one running index: getScanAddress splits the index into
 * block, page and sector, and updateBitmap ORs each compared group's bits into the sector bitmap.
 */
#include "usb/scan/ScanObjectLittle.h"

#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/scan/ScanActionRaw.h"
#include "usb/scan/ScanMode.h"

namespace Tessor::usb {

ScanObjectLittle::ScanObjectLittle(schema::UsbDevice* device, const std::string& name) : ScanObject(device, name)
{
    init();
}

int ScanObjectLittle::myInit()
{
    ScanObject::myInit();
    m_action = Sptr<ScanAction>(new ScanActionRaw(this, "ScanAction4LittlePage", SCAN_ACTION_LITTLE_PAGE));
    return 0;
}

int ScanObjectLittle::myInitLater()
{
    ScanObject::myInitLater();
    switchEccOff();
    makeSectorBitmap();
    schema::UsbDevice* device = getDevice();
    if (device->hasScanMode()) {
        m_mode = device->getScanMode();
    } else {
        // Only the pre-scan at priority 2 stores a mode for small pages; the
        // others scan every block and page the same way.
        m_mode = Sptr<ScanMode>(new ScanMode(SCAN_BLOCK_ALL, "LittlePageScanAllBlock"));
    }
    return 0;
}

schema::DeviceResult ScanObjectLittle::initScan()
{
    TESSOR_HAND_ON(erase());
    return updateCfgAndCode(CMD_EXTERNAL_AS_SCAN_CODE);
}

Sptr<schema::BaseAddress> ScanObjectLittle::getScanAddress(int index)
{
    schema::UsbDevice* device = getDevice();
    const schema::DiskInfo& disk = *device->getDiskInfo();
    // An index at or past the total sector count returns none, which ends the walk.
    if (index >= disk.getTotalSectors()) {
        return {};
    }
    // With 32 sectors a block and one a page, index 70 gives block 2, page 6, sector 0.
    const int perBlock = disk.getSectorsPerBlock();
    // A device-wide block: the address finds its chip.
    return Sptr<schema::BaseAddress>(new schema::BaseAddress(
        device, index / perBlock, index % perBlock / disk.getSectorsPerPage(), index % disk.getSectorsPerPage()));
}

schema::DeviceResult ScanObjectLittle::updateBitmap(const unsigned char* data, int start)
{
    // GROUP_SECTORS / 8 bytes carry one bit for each sector of the group.
    return orIntoBitmap(data, ScanActionRaw::GROUP_SECTORS / 8, start);
}

}  // namespace Tessor::usb
