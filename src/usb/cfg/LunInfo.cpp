/*
 * LunInfo keeps the LUN fields of one partition and prints them through SystemInfo::debug at the
 * third tab depth. Both constructors reset the fields through init. The nested partition
 * information is printed inside braces only when it is set.
 */
#include "usb/cfg/LunInfo.h"

#include "core/Sector.h"
#include "schema/base/SystemInfo.h"
#include "schema/device/UsbDevice.h"

namespace Tessor::usb {

using schema::SystemInfo;

// init runs in the constructor body, so a fresh object never carries stale fields, even if
// BaseData's constructor touched them.
LunInfo::LunInfo() : BaseData("LunInfo") { init(); }

LunInfo::LunInfo(schema::UsbDevice* device) : BaseData(device, "LunInfo")
{
    init();
}

LunInfo::~LunInfo() = default;

int LunInfo::init()
{
    // Assigning a default-constructed LunFields restores every field at once; returning 0 reports
    // success in the same way as the other init overrides.
    m_fields = LunFields();
    return 0;
}

void LunInfo::debug()
{
    const LunFields& f = m_fields;
    SystemInfo::debug("\t\tPartition : %d\n", getIndex());
    SystemInfo::debug("\t\t\tRefresh : %s\n", f.Refresh ? "YES" : "NO");
    SystemInfo::debug("\t\t\tCdromRefresh : %d\n", f.CdromRefresh);
    SystemInfo::debug("\t\t\tEject : %d\n", f.Eject);
    SystemInfo::debug("\t\t\tbit3_rsv : %d\n", f.bit3_rsv);
    SystemInfo::debug("\t\t\tWrProtectPin : %d\n", f.WrProtectPin);
    SystemInfo::debug("\t\t\tfirstRefresh : %d\n", f.firstRefresh);
    SystemInfo::debug("\t\t\trefreshEn : %d\n", f.refreshEn);
    // The casts make each argument match its format: unsigned for %x and long for %ld, whatever
    // the field types are.
    SystemInfo::debug("\t\t\tDiskType : 0x%x\n", static_cast<unsigned>(f.DiskType));
    SystemInfo::debug("\t\t\tStart Sector : %ld\n", static_cast<long>(f.StartSector));
    SystemInfo::debug("\t\t\tCapacity : %ld sectors\n", static_cast<long>(f.Capacity));
    // A table read from a device may hold any index: one whose size no int holds shows as -1.
    SystemInfo::debug("\t\t\tDisk Block Size : %d\n", f.DiskBlockSize < 22 ? SECTOR_BYTES << f.DiskBlockSize : -1);
    SystemInfo::debug("\t\t\tRdProtectStartingSec : 0x%x\n", f.RdProtectStartingSec);
    SystemInfo::debug("\t\t\tReadProtect : %d\n", f.ReadProtect);
    SystemInfo::debug("\t\t\tWriteProtect : %d \n", f.WriteProtect);
    SystemInfo::debug("\t\t\tDummyDisk : %d\n", f.DummyDisk);
    SystemInfo::debug("\t\t\tHide : %d \n", f.Hide);
    SystemInfo::debug("\t\t\tDiskInfoReserve : %d\n", f.DiskInfoReserve);
    SystemInfo::debug("\t\t\tDisk for LUN : %d\n", f.DiskForLun);
    // m_partInfo is optional. When it is empty, the LUN lines are the whole output.
    if (m_partInfo) {
        SystemInfo::debug("\t\t\t{\n");
        m_partInfo->debug();
        SystemInfo::debug("\t\t\t}\n");
    }
}

}  // namespace Tessor::usb
