/*
 * Keeps a device's block sets as its children, in order, and derives results from them by walking
 * that list with getNextData. It sums the sectors the sets offer, builds one index table set, and
 * builds a page bitmap over the device's sector bitmap. Every walk takes each child as a BlockSet
 * and asserts the result is non-empty. The list never writes itself to flash.
 */
#include "usb/cmd/SetList.h"

#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/BlockSet.h"
#include "usb/cmd/IndexTableSet.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/cmd/SectorBitmap.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

SetList::SetList(schema::UsbDevice* device, const std::string& name) : BaseCmdData(device, name)
{
    init();
}

SetList::SetList(const std::string& name) : BaseCmdData(name)
{
    init();
}

int SetList::myInit()
{
    // The length starts at 0, and the return value 0 reports success.
    m_length = 0;
    return 0;
}

// The block sets reach the flash through the configuration table, never
// on their own.
DeviceResult SetList::writeFlash(schema::UsbDevice* /*device*/)
{
    return DeviceResult::failure(DeviceCode::CFG_TABLE_WRITE_FAILED,
                                 "the block sets are written with the configuration table, not alone");
}

int SetList::getValidateSectorsNumber()
{
    int sectors = 0;
    Sptr<schema::BaseData> child;
    while ((child = getNextData(child))) {
        Sptr<BlockSet> set = child;
        TESSOR_ASSERT(set);
        // Each set adds blocks × sector count × pages per block. Example: 10 blocks with a sector
        // count of 4 and 64 pages per block add 10 × 4 × 64 = 2560 sectors.
        sectors += set->getBlocksCount() * set->getSectorCount() * set->getPagesCountEveryBlock();
    }
    return sectors;
}

Sptr<IndexTableSet> SetList::createIndexTableSet()
{
    Sptr<IndexTableSet> tables(new IndexTableSet(m_device));
    Sptr<schema::BaseData> child;
    while ((child = getNextData(child))) {
        Sptr<BlockSet> set = child;
        TESSOR_ASSERT(set);
        tables->addBlockSet(set);
        // Progress is reported with the value 20 once per set added.
        m_device->updateProgressInfo(20);
    }
    return tables;
}

Sptr<PageBitmap> SetList::createPageBitmap()
{
    Sptr<SectorBitmap> sectors = m_device->getSectorBitmap();
    // Without the device's sector bitmap no page bitmap can be built, so the result is empty.
    if (!sectors) {
        CPLOG(3, "No sector bitmap on device %s to create its page bitmap", m_device->getName());
        return {};
    }
    Sptr<PageBitmap> pages(new PageBitmap(m_device));
    Sptr<schema::BaseData> child;
    while ((child = getNextData(child))) {
        Sptr<BlockSet> set = child;
        TESSOR_ASSERT(set);
        // The first set that fails discards the whole bitmap, so no partial bitmap is ever
        // returned.
        if (!pages->addBlockSet(set, *sectors).ok()) {
            CPLOG(3, "create PageBitmap from No. %d BlockSet Failed", set->getIndex());
            return {};
        }
        CPLOG(7, "%d Block Set have been added into page bitmap", set->getIndex());
    }
    return pages;
}

void SetList::debug()
{
    Sptr<schema::BaseData> child;
    while ((child = getNextData(child))) {
        Sptr<BlockSet> set = child;
        TESSOR_ASSERT(set);
        schema::SystemInfo::debug("\tNo. %d BlockSet is :\n", set->getIndex());
        set->debug();
    }
    const int sectors = getValidateSectorsNumber();
    // The megabyte figure uses integer division, so any remainder below SECTORS_PER_MB sectors is
    // dropped.
    schema::SystemInfo::debug("\tValidate Sectors. %d (%d Mb)\n", sectors, sectors / SECTORS_PER_MB);
    schema::SystemInfo::debugOut("Block Set Info :\n");
}

}  // namespace Tessor::usb
