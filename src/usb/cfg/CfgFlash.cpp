/*
 * Fills the flash-control record of a configuration table: NAND geometry, command bytes, bus flags
 * and timing for the controller. A CfgFlash owns one FlashCtrl, which init resets, with fixed
 * geometry defaults for the 6706. update4Scan fills it from the identified chip profile through
 * one of three variant paths, and finish rewrites it from the final disk geometry and run
 * settings, adding a multi-plane layout in block mode. The 6716 and 6605 paths start from a
 * single-plane geometry, which setMultiPlaneLayout replaces when the scan priority and planeLayout
 * allow. getDiskInfo and describesFlash read the record back with the chip count of the table's
 * code-control record, and FlashCtrlLayout does the per-variant byte layout.
 */
#include "usb/cfg/CfgFlash.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/taval/Taval.h"
#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/EccRule.h"
#include "usb/cfg/FlashCtrlLayout.h"
#include "usb/cmd/BlockSet.h"
#include "usb/cmd/SetList.h"

namespace Tessor::usb {

using schema::SystemInfo;

namespace {

// Narrows the result of getNumberInExp to a byte.
uint8_t exponentOf(unsigned n) { return static_cast<uint8_t>(getNumberInExp(n)); }

// Keeps the low eight bits, so 0x1A5 becomes 0xA5.
uint8_t lowByte(int32_t v) { return static_cast<uint8_t>(v); }

// A flash speed holds the read cycle in its low byte and the write cycle in the next.
void setCycles(FlashCtrl& f, int32_t speed)
{
    // A speed of 0x1234 gives a read cycle of 0x34 and a write cycle of 0x12; bits above the low
    // 16 are ignored.
    f.bRd_CYCLE = lowByte(speed);
    f.bWr_CYCLE = lowByte(speed >> 8);
}

}  // namespace

CfgFlash::CfgFlash(CfgTable* table, const std::string& name, CfgVariant variant)
    : CfgDataItem(table, name), m_variant(variant)
{
    // Runs here so a new item already holds the variant's defaults.
    init();
}

CfgFlash::~CfgFlash() = default;

int CfgFlash::init()
{
    m_flash = FlashCtrl();
    if (m_variant == CfgVariant::V6706) {
        // The 6706 starts at 128 pages and 512 sectors a block, with exponents to match (2^7 =
        // 128, 2^9 = 512). update4Scan6706 replaces them from the profile.
        m_flash.wPagesPerBlock = m_flash.wValidPagesPerBlock = 128;
        m_flash.wSectorsPerBlock = m_flash.wValidSectorsPerBlock = 512;
        m_flash.bBlockPerChipExp = 11;
        m_flash.bPagePerBlockExp = 7;
        m_flash.bSectorsPerBlockExp = 9;
    }
    return 0;
}

int CfgFlash::serialize(void* place) { return FlashCtrlLayout::write(m_variant, m_flash, place); }

int CfgFlash::reverseSerialize(void* place) { return FlashCtrlLayout::read(m_variant, m_flash, place); }

schema::DeviceResult CfgFlash::update(schema::UsbDevice* device)
{
    // A null device passes an empty set list, which zeroes every block-set slot and leaves
    // bStartSectorNo as it was.
    updateBlockSet(device != nullptr ? Sptr<schema::BaseData>(device->getSetList()) : Sptr<schema::BaseData>());
    return schema::DeviceResult::success();
}

Sptr<schema::DiskInfo> CfgFlash::getDiskInfo() const
{
    // Needs the table's code-control item, whose bCeCount supplies the chip count.
    TESSOR_ASSERT(cfgTable != nullptr && cfgTable->getCodeCtrl());
    // Builds a new DiskInfo on each call; a bBlockPerChipExp of 11 gives 2048 blocks a chip.
    return Sptr<schema::DiskInfo>(new schema::DiskInfo(cfgTable->getCodeCtrl()->record().bCeCount,
                                                       1 << m_flash.bBlockPerChipExp, m_flash.wPagesPerBlock,
                                                       m_flash.bSectorsPerPage));
}

bool CfgFlash::describesFlash() const
{
    TESSOR_ASSERT(cfgTable != nullptr && cfgTable->getCodeCtrl());
    // The counts are widened to 64 bits so the product below cannot overflow before it is
    // compared.
    const int64_t chips = cfgTable->getCodeCtrl()->record().bCeCount;
    const int exponent = m_flash.bBlockPerChipExp;
    const int64_t pages = m_flash.wPagesPerBlock;
    const int64_t sectors = m_flash.bSectorsPerPage;
    // 65535 + 2 × 255 + 1 = 66046 blocks, the floor used for the block count below.
    constexpr int64_t kNamedBlocks = 0xFFFF + 2 * 0xFF + 1;  // a block field, two page offsets
    constexpr int64_t kNamedSectors = 0xFF;                   // a start sector
    const FlashCtrl& f = m_flash;
    // Only when the table groups raw addresses is each block multiplied by the plane × interleave
    // × chip factor; otherwise the factor is 1.
    const int64_t units =
        cfgTable->groupsRawAddresses() ? int64_t(f.MaxPlanes + 1) * (f.MaxInterleaves + 1) * (f.MaxChips + 1) : 1;
    // Every count must be positive, the shift must stay below 31, and the largest sector address
    // must fit an int. For example, 2 chips with exponent 11 give 4096 blocks, raised to 66046;
    // 66046 × 128 pages × 8 sectors + 255 + 8 = 67,631,367, under INT_MAX.
    return chips >= 1 && exponent < 31 && pages >= 1 && sectors >= 1 &&
           std::max(chips << exponent, kNamedBlocks) * units * pages * sectors + kNamedSectors + sectors <= INT_MAX;
}

// The chips are those of the geometry: a count one higher would make the
// device larger than the table describes.
Sptr<FlashInfo> CfgFlash::getFlashInfo() const
{
    Sptr<schema::DiskInfo> disk = getDiskInfo();
    Sptr<FlashInfo> flash(new FlashInfo());
    flash->setChipsPerDisk(disk->getChipsPerDisk());
    flash->setFlashId("Unknown");
    _FLASH_CHIP_INFO& chip = *flash->getChipInfo();
    // Only geometry and the chip count are filled; every other chip field is zeroed, and the ID is
    // the text Unknown.
    chip = _FLASH_CHIP_INFO{};
    chip.BlockPerChip = disk->getBlocksPerChip();
    chip.PagePerBlock = disk->getPagesPerBlock();
    chip.SectorPerPage = disk->getSectorsPerPage();
    // Sectors a block = pages × sectors a page, and sectors a chip = that × blocks a chip: 128 × 4
    // = 512, then × 2048 = 1,048,576.
    chip.SectorsPerBlock = disk->getPagesPerBlock() * disk->getSectorsPerPage();
    chip.SectorsPerChip = chip.SectorsPerBlock * disk->getBlocksPerChip();
    return flash;
}

int CfgFlash::updateBlockSet(Sptr<schema::BaseData> setList)
{
    FlashCtrl& f = m_flash;
    int count = 0;
    if (setList) {
        // Copies the sector count and start sector of at most FlashCtrl::kBlockSets sets, each
        // narrowed to a byte.
        for (; count < setList->getCount() && count < FlashCtrl::kBlockSets; ++count) {
            Sptr<BlockSet> set = setList->getData(count);
            TESSOR_ASSERT(set);
            f.bBlockSetSectorsPerPage[count] = static_cast<uint8_t>(set->getSectorCount());
            f.bBlockSetStartSector[count] = static_cast<uint8_t>(set->getStartSector());
        }
        // With every slot filled there is nothing to clear, and the method returns at once.
        if (count == FlashCtrl::kBlockSets) {
            return count;
        }
    }
    // Slots past the copied sets are zeroed; with no list, every slot is.
    std::fill(f.bBlockSetSectorsPerPage + count, f.bBlockSetSectorsPerPage + FlashCtrl::kBlockSets, 0);
    std::fill(f.bBlockSetStartSector + count, f.bBlockSetStartSector + FlashCtrl::kBlockSets, 0);
    // bStartSectorNo follows set 0 when a list is given, and is 0 when that list is empty; without
    // a list it keeps its value.
    if (setList) {
        f.bStartSectorNo = f.bBlockSetStartSector[0];
    }
    return count;
}

void CfgFlash::update4Scan(const CfgDeviceView& device, bool planeLayout)
{
    TESSOR_ASSERT(device.flash && device.disk && device.scan);
    m_diskInfo = device.disk;
    // Any variant other than V6706 and V6605 takes the 6716 path.
    if (m_variant == CfgVariant::V6706) {
        update4Scan6706(device, planeLayout);
    } else if (m_variant == CfgVariant::V6605) {
        update4Scan6605(device, planeLayout);
    } else {
        update4Scan6716(device, planeLayout);
    }
}

void CfgFlash::update4Scan6706(const CfgDeviceView& device, bool planeLayout)
{
    const _FLASH_CHIP_INFO& chip = *device.flash->getChipInfo();
    const bool dualDie = device.flash->getDualDie();
    const bool dualChannel = device.flash->getDualChannel();
    FlashCtrl& f = m_flash;
    // Boolean fields take whether the profile value is nonzero; most other profile values are
    // narrowed to a byte.
    f.Bit16Bus = chip.BusWord != 0;
    f.PhyCopyBack = chip.PhysicalCopyBack != 0;
    f.NandType = chip.Agand != 0;
    f.NotChkTimeOut = lowByte(chip.FCWT);
    f.Chip1Sel2 = 1;
    f.bFlashType = lowByte(chip.FlashType);
    f.bReadBanks = lowByte(chip.ReadBanks);
    f.bWriteBanks = lowByte(chip.WriteBanks);
    f.bEraseBanks = lowByte(chip.EraseBanks);
    f.bbEraseTimes = lowByte(chip.EraseTimes);
    f.bColCyl = lowByte(chip.ColumnCycle);
    f.bRowCyl = lowByte(chip.RowCycle);
    setCycles(f, chip.Speed);
    f.bANA_CTLB = lowByte(chip.bANA_CTLB);
    f.bANA_CTLC = lowByte(chip.bANA_CTLC);
    f.bCacheStatus = lowByte(chip.CacheStatus);
    f.bProgramStatus = lowByte(chip.ProgramStatus);
    f.bEraseStatus = lowByte(chip.EraseStatus);
    f.bCacheProgramCmd = lowByte(chip.CacheProgramCommand);
    f.bEraseIncAddr = lowByte(chip.EraseIncPage);
    // The ECC bit count comes from the profile's ScanData, capped at 7.
    f.bEccBits = static_cast<uint8_t>(std::min(chip.ScanData, 7));

    f.bSectorsPerPage = lowByte(chip.SectorPerPage);
    f.wPagesPerBlock = f.wValidPagesPerBlock = static_cast<uint16_t>(chip.PagePerBlock);
    // Sectors a block = pages × sectors a page, narrowed to 16 bits: 128 × 4 = 512.
    f.wSectorsPerBlock = f.wValidSectorsPerBlock = static_cast<uint16_t>(chip.PagePerBlock * chip.SectorPerPage);
    // With a single plane, every per-unit sector count equals the sectors of one page.
    f.bSectPerChipMP = f.bSectPerChip = f.bSectPerInterleave = lowByte(chip.SectorPerPage);
    f.bSectorsPerBlockExp = exponentOf(f.wValidSectorsPerBlock);
    f.bPagePerBlockExp = exponentOf(f.wValidPagesPerBlock);
    f.bBlockPerChipExp = exponentOf(chip.BlockPerChip);

    // Defaults before the scan level is checked: DualDie as probed, dual channel on, and 4K pages
    // only when no dual channel was probed.
    f.DualDie = dualDie;
    f.DualChannel = 1;
    f.Page4K = !dualChannel;
    const int level = device.scan->getScanLevel();
    // Scan levels 0 and 3 keep these defaults; other levels choose by the disk's sectors a page.
    if (level != 0 && level != 3) {
        // For single-sector pages, dual channel and dual die are on, and 4K pages only on an 8-bit
        // bus.
        if (device.disk->getSectorsPerPage() <= 1) {
            f.DualChannel = 1;
            f.DualDie = 1;
            f.Page4K = f.Bit16Bus == 0;
        } else {
            f.DualDie = dualDie;
            // Otherwise 4K pages are set only for 8 sectors a page, which also forces dual channel
            // on. Multi-plane is off, and the bank program command is 0x11.
            f.Page4K = device.disk->getSectorsPerPage() == 8;
            f.MultiPlaneOp = 0;
            f.bBankProgramCmd = 0x11;
            f.DualChannel = f.Page4K ? 1 : dualChannel;
        }
    }
    // Whatever the level branch chose, DualDie ends as 1 when planeLayout is set.
    f.DualDie = 1;
    // Without the plane layout, the probed single-die settings and the profile's bank program
    // command come back.
    if (!planeLayout) {
        f.DualChannel = 1;
        f.DualDie = dualDie;
        f.MultiPlaneOp = 0;
        f.Page4K = !dualChannel;
        f.bBankProgramCmd = lowByte(chip.BankProgramCommand);
    }
}

void CfgFlash::setSinglePlaneGeometry(const _FLASH_CHIP_INFO& chip)
{
    FlashCtrl& f = m_flash;
    // With one plane, pages, physical pages and valid pages all equal the profile's pages a block.
    f.wPagesPerBlock = f.wPhyPagesPerBlock = f.wValidPagesPerBlock = static_cast<uint16_t>(chip.PagePerBlock);
    f.bSectorsPerPage = lowByte(chip.SectorPerPage);
    f.wValidSectorsPerBlock = static_cast<uint16_t>(chip.SectorPerPage * chip.PagePerBlock);
    f.bIntlvRdCmd0 = lowByte(chip.IntlvRdcmd0);
    f.bIntlvRdCmd1 = lowByte(chip.IntlvRdcmd1);
    f.bSectorsPerBlockExp = exponentOf(f.wValidSectorsPerBlock);
    f.bPagePerBlockExp = exponentOf(f.wValidPagesPerBlock);
    f.bBlockPerChipExp = exponentOf(chip.BlockPerChip);
    // ECC follows the record's own byte-sized sector count and the profile's flash ID.
    setErrorCorrection(f.bSectorsPerPage, static_cast<uint32_t>(chip.ID));
}

void CfgFlash::setErrorCorrection(int sectorsPerPage, uint32_t flashId)
{
    // 12-bit ECC when EccRule picks it for this sector count and flash ID, otherwise 7-bit; Ecc12
    // mirrors the choice.
    const bool twelveBits = usesTwelveBitEcc(sectorsPerPage, flashId);
    m_flash.bEccBits = twelveBits ? 12 : 7;
    m_flash.Ecc12 = twelveBits ? 1 : 0;
}

// Single-plane fields from the profile, shared by the 6716 family and 6605.
void CfgFlash::setKeyedFields(const _FLASH_CHIP_INFO& chip)
{
    FlashCtrl& f = m_flash;
    // Counts are stored one below their value, so 0 means one plane, one interleave and one chip
    // until setMultiPlaneLayout raises them.
    f.MaxChips = f.MaxInterleaves = f.MaxPlanes = 0;
    f.bSectPerChipMP = f.bSectPerChip = f.bSectPerInterleave = lowByte(chip.SectorPerPage);
    f.dwRowInc2Intlv = static_cast<uint32_t>(chip.bRowlnc2lntlv);
    f.wRowInc2Plane = static_cast<uint32_t>(chip.bRowlnc2Plane);
    f.bRowInc2NextMP = lowByte(chip.bRowlnc2NxtPlane);
    f.bEraseCnt = lowByte(chip.bEraseCnt);
    f.wEraseIncRowNum = static_cast<uint16_t>(chip.wEraseIncRowNum);
    f.bColCyl = lowByte(chip.ColumnCycle);
    f.bRowCyl = lowByte(chip.RowCycle);
    f.bNextSentCmd = lowByte(chip.bNextSentCmd);
}

int CfgFlash::physicalPlaneFactor(const _FLASH_CHIP_INFO& chip) const
{
    // V6716V31, V6716V32 and V6726 treat only toshibaMp == 1 as single-page; other variants treat
    // any nonzero value that way.
    const bool v3x = m_variant == CfgVariant::V6716V31 || m_variant == CfgVariant::V6716V32 ||
                     m_variant == CfgVariant::V6726;
    const bool singlePage = v3x ? chip.toshibaMp == 1 : chip.toshibaMp != 0;
    // With maxPlaneNum 1, a flash that is not single-page gives 1 << 1 = 2, so toshibaMp 2 gives 2
    // on V6716V31 but 1 on V6716.
    return singlePage ? 1 : 1 << chip.maxPlaneNum;
}

void CfgFlash::setMultiPlaneLayout(const _FLASH_CHIP_INFO& chip, int chips, int planeFactor)
{
    FlashCtrl& f = m_flash;
    const int planes = chip.maxPlaneNum + 1;
    const int interleaves = chip.maxIntlvNum + 1;
    // n is the number of plane, interleave and chip units one logical block spans.
    const int n = planes * interleaves * chips;
    f.MaxChips = static_cast<uint8_t>(chips - 1);
    f.MaxInterleaves = lowByte(chip.maxIntlvNum);
    f.MaxPlanes = lowByte(chip.maxPlaneNum);
    // For example, maxPlaneNum 1, maxIntlvNum 0, 2 chips, 4 sectors and 128 pages give n = 4. That
    // makes sectors per chip group 16, per chip 8 and per interleave 8, with wSectorsPerBlock
    // 1024, 512 valid pages and 2048 valid sectors.
    f.bSectPerChipMP = static_cast<uint8_t>(n * chip.SectorPerPage);
    f.bSectPerChip = static_cast<uint8_t>(planes * interleaves * chip.SectorPerPage);
    f.bSectPerInterleave = static_cast<uint8_t>(planes * chip.SectorPerPage);
    f.wPagesPerBlock = static_cast<uint16_t>(chip.PagePerBlock);
    f.wSectorsPerBlock = static_cast<uint16_t>(planes * chip.SectorPerPage * chip.PagePerBlock);
    f.wPhyPagesPerBlock = static_cast<uint16_t>(chip.PagePerBlock * planeFactor);
    f.wValidPagesPerBlock = static_cast<uint16_t>(chip.PagePerBlock * n);
    f.wValidSectorsPerBlock = static_cast<uint16_t>(chip.SectorPerPage * chip.PagePerBlock * n);
    CPLOG(7, "wLogSectPerBlk = %d,MaxChips = %d,chipInfo->SectorsPerBlk = %d,MaxInterleaves=%d,MaxPlanes=%d",
          f.wValidSectorsPerBlock, f.MaxChips, chip.SectorsPerBlock, interleaves, planes);
    f.bPagePerBlockExp = exponentOf(f.wValidPagesPerBlock);
    // Blocks a chip are divided by the plane count before taking the exponent, so 2048 blocks on 2
    // planes give the exponent of 1024.
    f.bBlockPerChipExp = exponentOf(static_cast<unsigned>(chip.BlockPerChip / planes));
    f.bCacheProgramCmd = lowByte(chip.CacheProgramCommand);
    f.bBankProgramCmd = lowByte(chip.BankProgramCommand);
    f.bNextSentCmd = lowByte(chip.bNextSentCmd);
    f.dwRowInc2Intlv = static_cast<uint32_t>(chip.bRowlnc2lntlv);
    f.wRowInc2Plane = static_cast<uint32_t>(chip.bRowlnc2Plane);
    f.bRowInc2NextMP = lowByte(chip.bRowlnc2NxtPlane);
}

void CfgFlash::update4Scan6716(const CfgDeviceView& device, bool planeLayout)
{
    const _FLASH_CHIP_INFO& chip = *device.flash->getChipInfo();
    FlashCtrl& f = m_flash;
    // Both 16-bit flags follow a profile bus width of 16.
    f.Bit16Flash = f.Bit16Bus = chip.BusWidth == 16;
    const int level = device.scan->getScanLevel();
    // Only scan levels 1 and 2 set DualDie, from whether a page holds more than one sector; other
    // levels keep the record's value.
    if (level == 1 || level == 2) {
        f.DualDie = chip.SectorPerPage != 1;
    }
    f.EEPROMType = 0;
    f.HwEcc = 1;
    f.Chip1Sel2 = 1;
    f.i2cPinSel = 0;
    f.eraseMode = lowByte(chip.eraseMode);
    f.agandFlag = f.agandFlag2 = lowByte(chip.Agand);
    setSinglePlaneGeometry(chip);
    // This path copies the valid sector count into the total sectors a block; the 6605 path leaves
    // that field alone.
    f.wSectorsPerBlock = f.wValidSectorsPerBlock;
    // Runs after the geometry and resets the Max counts to a single plane.
    setKeyedFields(chip);
    f.bFlashType = lowByte(chip.FlashType);
    // Only 6716 runs at the probed scan speed; the later ones take the profile's.
    const int speed = m_variant == CfgVariant::V6716 ? device.scan->getScanSpeed() : chip.Speed;
    setCycles(f, speed);
    f.bANA_CTL = lowByte(chip.bANA_CTL);
    f.bANA_CTLB = lowByte(chip.bANA_CTLB);
    f.bANA_CTLC = lowByte(chip.bANA_CTLC);
    f.bANA_CTLD = lowByte(chip.bANA_CTLD);
    // With planeLayout set, the bank program command comes from setMultiPlaneLayout when that
    // runs, and otherwise keeps its earlier value.
    if (!planeLayout) {
        f.bBankProgramCmd = lowByte(chip.BankProgramCommand);
    }
    const int priority = device.scan->getScanPriority();
    // Scan priority 0 or 1 with planeLayout replaces the single-plane geometry;
    // CfgCode::update4Scan6716 groups blocks under the same test.
    if ((priority == 0 || priority == 1) && planeLayout) {
        setMultiPlaneLayout(chip, device.disk->getChipsPerDisk(), physicalPlaneFactor(chip));
    }
}

void CfgFlash::update4Scan6605(const CfgDeviceView& device, bool planeLayout)
{
    // A non-const reference, because the profile itself is written below.
    _FLASH_CHIP_INFO& chip = *device.flash->getChipInfo();
    // The measured speed goes to the profile record, where finish takes it.
    chip.Speed = device.scan->getScanSpeed();
    FlashCtrl& f = m_flash;
    f.Bit16Flash = f.Bit16Bus = chip.BusWidth == 16;
    const int level = device.scan->getScanLevel();
    if (level == 1 || level == 2) {
        // The 6605 clears DualDie at levels 1 and 2 instead of deriving it from the page size.
        f.DualDie = 0;
    }
    f.agandFlag = f.agandFlag2 = lowByte(chip.Agand);
    f.HwEcc = 1;
    // Unlike the 6716 path, Chip1Sel2 is 0 here, and the first two spare flags are cleared.
    f.Chip1Sel2 = 0;
    f.spareFlag3 = f.spareFlag4 = 0;
    setSinglePlaneGeometry(chip);
    setKeyedFields(chip);
    f.eraseMode = lowByte(chip.eraseMode);
    setCycles(f, device.scan->getScanSpeed());
    f.bCacheProgramCmd = lowByte(chip.CacheProgramCommand);
    f.bBankProgramCmd = lowByte(chip.BankProgramCommand);
    f.bExtCfg0 = 0;
    f.bExtCfg1 = 1;
    f.bExtCfg2 = 0;
    TESSOR_ASSERT(device.settings);
    // The run settings' voltage, narrowed to a byte; finish writes it again.
    f.b3V3OutCfg = lowByte(device.settings->getVoltage());
    CPLOG(7, " Scan b3V3OutCfg  is %d", f.b3V3OutCfg);
    f.bExtCfg4 = 1;
    const int priority = device.scan->getScanPriority();
    // Scan priority 0 or 3 with planeLayout uses the multi-plane geometry;
    // CfgCode::update4Scan6605 groups blocks under the same test.
    if ((priority == 0 || priority == 3) && planeLayout) {
        setMultiPlaneLayout(chip, device.disk->getChipsPerDisk(), physicalPlaneFactor(chip));
    }
}

void CfgFlash::finish(const CfgDeviceView& device)
{
    TESSOR_ASSERT(device.flash && device.disk && device.plane && device.settings);
    const _FLASH_CHIP_INFO& chip = *device.flash->getChipInfo();
    const schema::DiskInfo& disk = *device.disk;
    FlashCtrl& f = m_flash;
    // The 7-bit default is replaced by setErrorCorrection further down.
    f.bEccBits = 7;
    // A zero profile speed keeps the cycles the scan set; the 6605 scan stores its measured speed
    // in the profile, so it is applied again here.
    if (chip.Speed != 0) {
        setCycles(f, chip.Speed);
    }
    // Single-sector pages use fixed 0x22 cycles, replacing the speed just set, and one column
    // cycle.
    if (disk.getSectorsPerPage() == 1) {
        f.Page4K = f.Bit16Bus == 0;
        f.DualDie = 0;
        f.bColCyl = 1;
        f.bRd_CYCLE = f.bWr_CYCLE = 0x22;
    } else {
        f.DualDie = 1;
        f.Page4K = chip.BusWord == 0;
    }
    f.b3V3OutCfg = lowByte(device.settings->getVoltage());
    CPLOG(7, " b3V3OutCfg  is %d", f.b3V3OutCfg);
    // Multi-plane is off and MaxPlanes is 0 unless the block-mode branch sets them; MaxInterleaves
    // and MaxChips keep their earlier values.
    f.MultiPlaneOp = 0;
    f.MaxPlanes = 0;
    f.bBankProgramCmd = lowByte(chip.BankProgramCommand);

    // From here the geometry comes from the disk, not the profile.
    f.wPagesPerBlock = f.wValidPagesPerBlock = static_cast<uint16_t>(disk.getPagesPerBlock());
    f.wSectorsPerBlock = f.wValidSectorsPerBlock = static_cast<uint16_t>(disk.getSectorsPerBlock());
    f.bSectorsPerPage = f.bSectPerChipMP = f.bSectPerChip = f.bSectPerInterleave =
        static_cast<uint8_t>(disk.getSectorsPerPage());
    f.bSectorsPerBlockExp = exponentOf(f.wValidSectorsPerBlock);
    f.bPagePerBlockExp = exponentOf(f.wValidPagesPerBlock);
    f.bBlockPerChipExp = exponentOf(static_cast<unsigned>(disk.getBlocksPerChip()));
    setErrorCorrection(disk.getSectorsPerPage(), static_cast<uint32_t>(chip.ID));
    f.bANA_CTLB = lowByte(chip.bANA_CTLB);

    // Block mode on more than one plane lays the multi-plane geometry out again from the profile,
    // as setMultiPlaneLayout would.
    if (device.settings->checkBlockMode() && device.plane->getTotalPlanes() > 1) {
        const int planes = chip.maxPlaneNum + 1;
        const int interleaves = chip.maxIntlvNum + 1;
        const int n = planes * interleaves * disk.getChipsPerDisk();
        const int planeFactor = chip.toshibaMp != 0 ? 1 : 1 << chip.maxPlaneNum;
        // MaxChips uses the disk stored by update4Scan when one is present, else the disk passed
        // here.
        const schema::DiskInfo& itemDisk = m_diskInfo ? *m_diskInfo : disk;
        f.wPhyPagesPerBlock = static_cast<uint16_t>(chip.PagePerBlock * planeFactor);
        f.wValidSectorsPerBlock = static_cast<uint16_t>(chip.PagePerBlock * chip.SectorPerPage * n);
        f.wValidPagesPerBlock = static_cast<uint16_t>(chip.PagePerBlock * n);
        f.MaxPlanes = lowByte(chip.maxPlaneNum);
        f.MaxInterleaves = lowByte(chip.maxIntlvNum);
        f.MaxChips = static_cast<uint8_t>(itemDisk.getChipsPerDisk() - 1);
        f.bSectPerChipMP = static_cast<uint8_t>(chip.SectorPerPage * n);
        f.bSectPerChip = static_cast<uint8_t>(interleaves * planes * chip.SectorPerPage);
        f.bSectPerInterleave = static_cast<uint8_t>(planes * chip.SectorPerPage);
        f.bPagePerBlockExp = exponentOf(f.wValidPagesPerBlock);
        f.bSectorsPerBlockExp = exponentOf(f.wValidSectorsPerBlock);
    }
    // Block sets are copied last; an empty list resets bStartSectorNo to 0.
    updateBlockSet(device.setList);
}

void CfgFlash::debug()
{
    const FlashCtrl& f = m_flash;
    SystemInfo::debug("\tCfgFlash Info \n");
    // Label and value pairs, printed in order by one loop.
    const struct {
        const char* label;
        unsigned value;
    } lines[] = {
        {"Bit16Flash", f.Bit16Flash}, {"Bit16Bus", f.Bit16Bus}, {"PhyCopyBack", f.PhyCopyBack},
        {"WriteErrCheck", f.WriteErrCheck}, {"CopyBackErrCheck", f.CopyBackErrCheck},
        {"EccErrCheck", f.EccErrCheck}, {"DualChannel", f.DualChannel}, {"mlc_flash", f.mlc_flash},
        {"rsv", f.rsv}, {"DualDie", f.DualDie}, {"Page4K", f.Page4K}, {"EEPROMType", f.EEPROMType},
        {"NorType", f.NorType}, {"NandType", f.NandType}, {"NotChkTimeOut", f.NotChkTimeOut},
        {"WriteDlyEnable", f.WriteDlyEnable}, {"i2cPinSel", f.i2cPinSel}, {"useFC_CYL2", f.useFC_CYL2},
        {"Chip1Sel2", f.Chip1Sel2}, {"InterWaitReadyDis", f.InterWaitReadyDis}, {"HW ECC", f.HwEcc},
        {"ECC7 or 12", f.Ecc12 ? 12u : 7u}, {"eraseMode", f.eraseMode}, {"Rsv", f.Rsv},
        {"Pages Per Block", f.wPagesPerBlock}, {"Sectors Per Block", f.wSectorsPerBlock},
        {"Sectors Per Pages", f.bSectorsPerPage}, {"Block Per Chip(EXP)", f.bBlockPerChipExp},
        {"Page Per Block(EXP)", f.bPagePerBlockExp}, {"Sectors Per Block(EXP)", f.bSectorsPerBlockExp},
    };
    for (const auto& line : lines) {
        SystemInfo::debug("\t\t%s : %d \n", line.label, line.value);
    }
    // Per-set sector fields are printed only for the 6706 here, the reverse of CfgCode::debug.
    if (m_variant == CfgVariant::V6706) {
        for (int i = 0; i < FlashCtrl::kBlockSets; ++i) {
            SystemInfo::debug("\t\t\tBlockSet %d :Sector Per Page %d; \tStart Sector : %d \n", i,
                              f.bBlockSetSectorsPerPage[i], f.bBlockSetStartSector[i]);
        }
    }
    const struct {
        const char* label;
        unsigned value;
    } tail[] = {
        {"Validate Sectors number every Block", f.wValidSectorsPerBlock},
        {"Validate pages number every Block", f.wValidPagesPerBlock}, {"Start Sector No", f.bStartSectorNo},
        {"MaxPlanes", f.MaxPlanes}, {"MaxInterleaves", f.MaxInterleaves}, {"MaxChips", f.MaxChips},
        {"MultiPlaneOp", f.MultiPlaneOp}, {"bSectPerChipMP", f.bSectPerChipMP}, {"bSectPerChip", f.bSectPerChip},
        {"bSectPerInterleave", f.bSectPerInterleave}, {"wRowInc2Plane", f.wRowInc2Plane},
        {"dwRowInc2Intlv", f.dwRowInc2Intlv}, {"bRowInc2NextMP", f.bRowInc2NextMP}, {"bReadBanks", f.bReadBanks},
        {"bWriteBanks", f.bWriteBanks}, {"bEraseBanks", f.bEraseBanks}, {"bbEraseTimes", f.bbEraseTimes},
        {"bEraseIncAddr", f.bEraseIncAddr}, {"bColCyl", f.bColCyl}, {"bRowCyl", f.bRowCyl},
        {"bRd_CYCLE", f.bRd_CYCLE}, {"bWr_CYCLE", f.bWr_CYCLE}, {"bFc_CYL2", f.bFc_CYL2},
        {"bEraseCnt", f.bEraseCnt}, {"wEraseIncRowNum", f.wEraseIncRowNum}, {"bEccDelay", f.bEccDelay},
    };
    for (const auto& line : tail) {
        SystemInfo::debug("\t\t%s : %d \n", line.label, line.value);
    }
}

}  // namespace Tessor::usb
