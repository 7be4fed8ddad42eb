/*
 * Keeps the USB disk's logical units as LunInfo children, padded to at least four whenever the
 * list is rebuilt. init seeds an empty record whose LUN 0 holds kFirstLunSectors. finish replaces
 * the children with the units the run settings lay out. update4Scan and update4HighFormat adjust
 * the kept record in place. serialize and reverseSerialize hand the children's fields and m_udisk
 * to LunTableLayout for this variant. getPartitions reads the units back as partitions, folding an
 * encrypted first partition's login unit and hidden unit into one.
 */
#include "usb/cfg/CfgPartition.h"

#include <optional>

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/LunTableLayout.h"

namespace Tessor::usb {

using schema::DeviceResult;
using schema::PartInfo;
using schema::SystemInfo;

namespace {

constexpr int kMinLuns = 4;

// getPartInfo maps these bytes back, so local and CD-ROM types round-trip and every other type
// comes back as DISK_REMOVABLE.
int32_t lunDiskType(int partDiskType)
{
    switch (partDiskType) {
    case schema::DISK_LOCAL: return 0x00;
    case schema::DISK_CDROM: return 0x85;
    default: return 0x80;
    }
}

}  // namespace

CfgPartition::CfgPartition(CfgTable* table, const std::string& name, CfgVariant variant)
    : CfgDataItem(table, name), m_variant(variant)
{
    // A call made from the constructor runs this class's own init, because virtual calls made
    // during construction do not reach derived overrides.
    init();
}

CfgPartition::~CfgPartition() = default;

int CfgPartition::init()
{
    LunCount = 0;
    m_udisk.totalCapacity = 0;
    m_udisk.highFormatPending = 0;
    clearData();
    padToFourLuns();
    // Index 0 exists because padToFourLuns has just run.
    getLunInfo(0)->fields().Capacity = kFirstLunSectors;
    m_udisk.udiskReserved = 0;
    return 0;
}

void CfgPartition::padToFourLuns()
{
    // Existing children are kept, and a list that already has more than four entries is left as it
    // is.
    while (getCount() < kMinLuns) {
        addData(Sptr<BaseData>(new LunInfo()));
    }
}

Sptr<LunInfo> CfgPartition::getLunInfo(int i)
{
    Sptr<BaseData> child = getData(i);
    if (!child) {
        return Sptr<LunInfo>();
    }
    // The assertion requires that every child held here converts to a LunInfo; a missing index
    // yields an empty pointer instead.
    Sptr<LunInfo> lun = child;
    TESSOR_ASSERT(lun);
    return lun;
}

std::vector<LunFields*> CfgPartition::lunFields()
{
    std::vector<LunFields*> out;
    // The pointers reach into the children and stay valid only while those children are held;
    // their order is the LUN order.
    for (const Sptr<BaseData>& child : m_children) {
        Sptr<LunInfo> lun = child;
        TESSOR_ASSERT(lun);
        out.push_back(&lun->fields());
    }
    return out;
}

int CfgPartition::serialize(void* place)
{
    const std::vector<LunFields*> luns = lunFields();
    return LunTableLayout::write(m_variant, std::vector<const LunFields*>(luns.begin(), luns.end()), m_udisk,
                                 place);
}

int CfgPartition::reverseSerialize(void* place)
{
    return LunTableLayout::read(m_variant, lunFields(), m_udisk, place);
}

DeviceResult CfgPartition::finish(schema::UsbDevice* device)
{
    TESSOR_ASSERT(device != nullptr);
    Sptr<schema::ConfigInfo> settings = device->getConfigInfo();
    TESSOR_ASSERT(settings);
    schema::UsbConfiguration* configuration = schema::UsbConfiguration::instance();
    TESSOR_ASSERT(configuration != nullptr);
    return finish(*settings, configuration->getLoginIsoFile());
}

DeviceResult CfgPartition::finish(schema::ConfigInfo& settings, const std::string& loginIsoFile)
{
    const schema::UnitLayout layout = settings.units(m_variant != CfgVariant::V6706, loginIsoFile);
    // The check comes before clearData, so a refused layout leaves the current LUNs untouched.
    if (const DeviceResult& laid = layout.result(); !laid.ok()) {
        CPLOG(3, "%s: %s, settings refused (0x%X)", getName(), laid.cause().c_str(), laid.code());
        return laid;
    }
    clearData();
    for (const schema::LaidUnit& unit : layout.units()) {
        record(unit);
    }
    padToFourLuns();
    // This is the visible count, which can be lower than the number of children once padding is
    // counted.
    LunCount = static_cast<uint8_t>(layout.visible());
    m_udisk.totalCapacity = layout.total();
    m_udisk.highFormatPending = 0;
    m_udisk.udiskReserved = 0;
    // Without a reserve start, CapDummy keeps whatever value it had before.
    if (const std::optional<uint32_t> reserve = layout.dummyReserveStart()) {
        m_udisk.CapDummy = *reserve;
    }
    return DeviceResult::success();
}

void CfgPartition::record(const schema::LaidUnit& unit)
{
    Sptr<LunInfo> lun(new LunInfo());
    LunFields& f = lun->fields();
    f.DiskType = lunDiskType(unit.diskType);
    if (unit.diskType == schema::DISK_CDROM) {
        f.DiskBlockSize = 2;
    }
    f.StartSector = unit.start;
    f.Capacity = unit.capacity;
    f.DummyDisk = unit.dummy ? 1 : 0;
    f.WriteProtect = unit.writeProtect ? 1 : 0;
    f.Hide = unit.hide ? 1 : 0;
    f.DiskForLun = static_cast<uint8_t>(unit.number);
    lun->setPartInfo(unit.descriptor);
    addData(Sptr<BaseData>(lun));
}

// V6706 tables keep their LUNs unchanged around a scan.
void CfgPartition::update4Scan(schema::UsbDevice* device, bool keepLuns)
{
    if (m_variant == CfgVariant::V6706) {
        return;
    }
    TESSOR_ASSERT(device != nullptr);
    resizeForScan(device->getDiskInfo(), keepLuns);
}

void CfgPartition::resizeForScan(Sptr<schema::DiskInfo> disk, bool keepLuns)
{
    Sptr<LunInfo> first = getLunInfo(0);
    TESSOR_ASSERT(first);
    TESSOR_ASSERT(disk);
    m_diskInfo = disk;
    first->fields().Capacity = static_cast<uint32_t>(disk->getTotalSectors());
    if (!keepLuns) {
        // The other slots stay in the record; only LUN 0 is counted.
        LunCount = 1;
    }
}

void CfgPartition::update4HighFormat(schema::UsbDevice* /*device*/)
{
    // The loop stops at the first missing slot, so it touches at most kSlots units.
    for (int i = 0; i < LunTableLayout::kSlots; ++i) {
        Sptr<LunInfo> lun = getLunInfo(i);
        if (!lun) {
            break;
        }
        LunFields& f = lun->fields();
        f.Refresh = f.CdromRefresh = f.Eject = f.bit3_rsv = f.WrProtectPin = f.firstRefresh = 0;
        f.ReadProtect = f.WriteProtect = 0;
        // Resets each unit to the byte that getPartInfo reads back as DISK_REMOVABLE.
        f.DiskType = 0x80;
        f.DiskBlockSize = 0;
    }
    m_udisk.highFormatPending = 1;
}

Sptr<PartInfo> CfgPartition::getPartInfo(int i)
{
    Sptr<LunInfo> lun = getLunInfo(i);
    // A DiskForLun of 0xFF marks an unused slot.
    if (!lun || lun->fields().DiskForLun == 0xFF) {
        return Sptr<PartInfo>();
    }
    const LunFields& f = lun->fields();
    Sptr<PartInfo> part(new PartInfo(static_cast<int>(f.Capacity)));
    part->setDiskType(f.DiskType == 0x00   ? schema::DISK_LOCAL
                      : f.DiskType == 0x85 ? schema::DISK_CDROM
                                           : schema::DISK_REMOVABLE);
    // This is only provisional: getPartitions clears the flag on every unit except an encrypted
    // first login unit.
    part->setIsEncrypted(f.WriteProtect == 1);
    return part;
}

// Worked case: LUN 0 is a login unit, LUN 1 is visible with 1000 sectors, and LUN 2 is hidden with
// 5000 sectors. The result is the first partition at 5000 + LOGIN_SECTORS, followed by one of 1000
// sectors. Only the first hidden unit is folded into the first partition, and any later hidden
// units are dropped.
std::vector<Sptr<PartInfo>> CfgPartition::getPartitions()
{
    std::vector<Sptr<PartInfo>> parts;
    const bool encrypted = holdsLoginUnit();
    bool folded = false;
    for (int i = 0; i < LunTableLayout::kSlots; ++i) {
        Sptr<PartInfo> part = getPartInfo(i);
        // A slot without sectors holds no partition either.
        if (!part || part->getCapacity() == 0) {
            break;
        }
        const LunFields& f = getLunInfo(i)->fields();
        // An encrypted first partition is its login unit and the hidden unit
        // behind the others: read back, the two are that partition again.
        if (encrypted && i > 0 && f.Hide != 0) {
            if (!folded) {
                parts.front()->setCapacity(part->getCapacity() + schema::UnitLayout::LOGIN_SECTORS);
                folded = true;
            }
            continue;
        }
        // Any other write-protected unit is a partition the settings protect.
        if (!(encrypted && i == 0)) {
            part->setIsEncrypted(false);
            part->setWriteProtected(f.WriteProtect != 0);
            part->setHide(f.Hide != 0);
        }
        parts.push_back(part);
    }
    return parts;
}

bool CfgPartition::holdsLoginUnit()
{
    Sptr<LunInfo> first = getLunInfo(0);
    // Requires WriteProtect to be exactly 1 and the capacity to equal LOGIN_SECTORS.
    if (!first || first->fields().WriteProtect != 1 || first->fields().Capacity != schema::UnitLayout::LOGIN_SECTORS) {
        return false;
    }
    for (int i = 1; i < LunTableLayout::kSlots; ++i) {
        Sptr<LunInfo> lun = getLunInfo(i);
        // Any used, non-empty, hidden slot after LUN 0 is enough.
        if (lun && lun->fields().DiskForLun != 0xFF && lun->fields().Capacity != 0 && lun->fields().Hide != 0) {
            return true;
        }
    }
    return false;
}

void CfgPartition::debug()
{
    SystemInfo::debug("\tCfgPartition Info : \n");
    SystemInfo::debug("\t\tLunCount : %d\n", LunCount);
    // Padding units are printed as well.
    for (const Sptr<BaseData>& child : m_children) {
        child->debug();
    }
}

}  // namespace Tessor::usb
