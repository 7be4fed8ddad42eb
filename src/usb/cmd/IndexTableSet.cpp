/*
 * Keeps one IndexTable for each block set given to it that is large enough, in the order the sets
 * are added, and writes or validates those tables on a device in that order. A set below
 * MIN_BLOCKS gets no table and is emptied instead, so later users see a set with no blocks, pages
 * or sectors. Writing and validating share one loop that stops at the first failing table and
 * reports which block set it belongs to.
 */
#include "usb/cmd/IndexTableSet.h"

#include <string>

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/BlockSet.h"
#include "usb/cmd/IndexTable.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

IndexTableSet::IndexTableSet(schema::UsbDevice* device) : BaseCmdData(device, "IndexTableSet")
{
    init();
}

int IndexTableSet::myInit()
{
    CPLOG(7, "IndexTableSet::init");
    return 0;
}

void IndexTableSet::addBlockSet(Sptr<BlockSet> set)
{
    if (set->getBlocksCount() < MIN_BLOCKS) {
        CPLOG(4, "BlockSet has Block Numbers too little(%d)", set->getBlocksCount());
        // Removes the set's first block until the set holds none; its pages per block and sector
        // range are then zeroed so nothing still treats it as usable.
        while (set->getBlocksCount() > 0) {
            set->removeBlock(*set->getBlockNo(0));
        }
        set->setPagesCountEveryBlock(0);
        set->setStartSector(0);
        set->setSectorCount(0);
        return;
    }
    CPLOG(7, "CreateNormal IndexTable");
    addData(Sptr<IndexTable>(new IndexTable(m_device, set)));
}

Sptr<IndexTable> IndexTableSet::getIndexTable(int i)
{
    Sptr<schema::BaseData> child = getData(i);
    // An index past the last table yields an empty pointer rather than asserting.
    if (!child) {
        return Sptr<IndexTable>();
    }
    Sptr<IndexTable> table = child;
    TESSOR_ASSERT(table);
    return table;
}

template <typename Check>
DeviceResult IndexTableSet::forEachTable(schema::UsbDevice* device, const char* action, Check check)
{
    TESSOR_ASSERT(device != nullptr);
    for (int i = 0; i < getCount(); ++i) {
        Sptr<IndexTable> table = getIndexTable(i);
        // The check's own failure is returned, wrapped with the block set's index, so the caller
        // sees which set stopped the run; tables after it are not touched.
        if (DeviceResult checked = check(*table); !checked.ok()) {
            CPLOG(3, "%s Index Table for Block Set %d for device %s failed", action, table->getIndex(),
                device->getName());
            return checked.within("block set " + std::to_string(table->getBlockSet()->getIndex()));
        }
    }
    return DeviceResult::success();
}

DeviceResult IndexTableSet::writeFlash(schema::UsbDevice* device)
{
    CPLOG(7, "download %s Index Table Set .....", getName());
    return forEachTable(device, "Write", [device](IndexTable& table) { return table.writeFlash(device); });
}

DeviceResult IndexTableSet::validateFlash(schema::UsbDevice* device)
{
    return forEachTable(device, "Validate", [device](IndexTable& table) { return table.validateFlash(device); });
}

}  // namespace Tessor::usb
