/*
 * Base pass of a scan engine. scan has the engine erase and write pass 0, then myScan walks the
 * engine's scan addresses in index order. For each address it checks for a stop, reads through the
 * subclass's readScanAddress and checks through compareScanAddress. m_readBuffer carries the read
 * from one step to the next.
 */
#include "usb/scan/ScanAction.h"

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/scan/PatternBlock.h"
#include "usb/scan/ScanObject.h"
#include "usb/scan/ScanStop.h"

namespace Tessor::usb {

using schema::DeviceResult;

// A null engine leaves the device null, which init then refuses by assertion.
ScanAction::ScanAction(ScanObject* engine, const std::string& name, _SCAN_ACTION_TYPE type)
    : BaseData(engine != nullptr ? engine->getDevice() : nullptr, name), m_engine(engine), m_type(type)
{
}

ScanAction::~ScanAction() = default;

int ScanAction::init()
{
    TESSOR_ASSERT(getDevice() != nullptr);
    // The subclass sets m_workLength in myInit, so the work buffer can only be sized after it. A
    // length of one byte over a whole sector rounds up to an extra sector. A length of zero leaves
    // m_work empty.
    myInit();
    m_workSectors = ceilDivide(m_workLength, SECTOR_BYTES);
    if (m_workSectors > 0) {
        m_work.assign(static_cast<size_t>(m_workSectors) * SECTOR_BYTES, 0);
    }
    return 0;
}

DeviceResult ScanAction::scan()
{
    TESSOR_ASSERT(m_engine != nullptr);
    TESSOR_ASSERT(getDevice()->getScanConfig());
    TESSOR_HAND_ON(m_engine->erase());
    TESSOR_HAND_ON(m_engine->writePass(0));
    return myScan(0);
}

DeviceResult ScanAction::myScan(int reading)
{
    schema::UsbDevice* device = getDevice();
    // Ends with success at the first index the engine has no address for. Otherwise the first
    // failing step ends the walk: a stop request, a null read (ACCESS_FAILED), or a failed
    // compare.
    for (int i = 0;; ++i) {
        Sptr<schema::BaseAddress> address = m_engine->getScanAddress(i);
        if (!address) {
            return DeviceResult::success();
        }
        TESSOR_HAND_ON(stopAsked(*device, "reading the scan results"));
        m_readBuffer = readScanAddress(address, reading);
        if (m_readBuffer == nullptr) {
            CPLOG(3, "'%s' execute %s scan algorithm failed when write to flash", device->getName(), getName());
            return device->failed(schema::DeviceCode::ACCESS_FAILED, "reading the scan results");
        }
        if (DeviceResult compared = compareScanAddress(address, reading); !compared.ok()) {
            CPLOG(3, "'%s' execute %s scan algorithm failed when read flash and validate data", device->getName(),
                  getName());
            return compared;
        }
    }
}

// This default yields null, so myScan fails at the first address unless a subclass supplies the
// read.
unsigned char* ScanAction::readScanAddress(Sptr<schema::BaseAddress> /*address*/, int /*reading*/) { return nullptr; }

DeviceResult ScanAction::compareScanAddress(Sptr<schema::BaseAddress> /*address*/, int /*reading*/)
{
    return DeviceResult::success();
}

unsigned char* ScanAction::readPageUnits(Sptr<schema::BaseAddress> address)
{
    schema::UsbDevice* device = getDevice();
    const int perPage = device->getDiskInfo()->getSectorsPerPage();
    PatternBlock pattern(device);
    // The count argument is 2048 / perPage, which is 256 for 8 sectors a page. perPage must
    // therefore be nonzero.
    m_readBuffer = device->readScanSectors(address, pattern.bytes(), 2, static_cast<unsigned short>(perPage),
                                           static_cast<unsigned short>(2048 / perPage), 1);
    if (m_readBuffer == nullptr) {
        CPLOG(3, "Read Bitmap of scan sector for device %s failed", device->getName());
    }
    return m_readBuffer;
}

DeviceResult ScanAction::handToEngine(Sptr<schema::BaseAddress> address)
{
    // The engine places the flags starting at the address's physical sector.
    return m_engine->updateBitmap(m_readBuffer, address->getPhyAddress());
}

}  // namespace Tessor::usb
