/*
 * Reads what a device's configuration table says: adoptCfgTable builds a table from the version
 * block and hands it to the device only when it reads back, and the other two functions read the
 * hide and protect flags of the logical units from the table the device holds.
 */
#include "usb/task/init/CfgTableAccess.h"

#include <vector>

#include "schema/device/UsbDevice.h"
#include "usb/cfg/CfgTable.h"

namespace Tessor::usb {

bool adoptCfgTable(schema::UsbDevice* device, const unsigned char* block)
{
    // The rebuild reads more sectors into the buffer the block lies in.
    const std::vector<unsigned char> sector(block, block + CfgTable::kImageRoom);
    Sptr<CfgTable> table(new CfgTable(device, sector.data()));
    if (!table->isReadBack()) {
        return false;
    }
    device->setCfgTable(table);
    return true;
}

LunProtection lunProtection(schema::UsbDevice* device, int lun)
{
    // When the table, its partition record or the unit is missing, all three flags stay false.
    LunProtection flags;
    Sptr<CfgTable> table = device->getCfgTable();
    Sptr<CfgPartition> partition = table ? table->getPartitionCtrl() : Sptr<CfgPartition>();
    Sptr<LunInfo> unit = partition ? partition->getLunInfo(lun) : Sptr<LunInfo>();
    if (unit) {
        flags.hide = unit->fields().Hide != 0;
        flags.writeProtect = unit->fields().WriteProtect != 0;
        flags.readProtect = unit->fields().ReadProtect != 0;
    }
    return flags;
}

std::optional<int> findHiddenLun(schema::UsbDevice* device)
{
    // Units 0 to LOGIN_LUN_COUNT - 1 (0..3) are tried in order, so the lowest flagged unit is the
    // one returned.
    for (int lun = 0; lun < LOGIN_LUN_COUNT; ++lun) {
        const LunProtection flags = lunProtection(device, lun);
        if (flags.hide || flags.writeProtect || flags.readProtect) {
            return lun;
        }
    }
    return std::nullopt;
}

}  // namespace Tessor::usb
