/*
 * Builds and fills the code-control record of a configuration table. The record holds controller
 * switches, block sets, flag-table geometry and where the table's own pieces lie on the flash. A
 * CfgCode owns one CodeCtrl, which init resets to the variant's sectors-per-code count.
 * update4Scan fills it for a scan pass through one of three variant paths. finish then overwrites
 * it from the low format's allocation, and placedAt writes one copy's addresses last. The 6716 and
 * 6605 paths divide block counts by the plane factor of the flash record, so that record's plane
 * fields must already hold the layout this record follows.
 */
#include "usb/cfg/CfgCode.h"

#include <algorithm>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cfg/EccRule.h"
#include "usb/cmd/BlockSet.h"
#include "usb/cmd/SetList.h"

namespace Tessor::usb {

using schema::BaseAddress;
using schema::SystemInfo;

namespace {

// Written to bLEDOnOff when the settings turn the LED off; any other status writes 0.
constexpr uint8_t kLedOff = 0x20;
// Indexed by the settings' LED frequency; an index outside these six entries leaves bLEDFreqc as
// it was.
constexpr uint8_t kLedFrequencies[] = {0xEC, 0x76, 0x51, 0x3B, 0x30, 0x24};

// Keeps the low eight bits, so 0x1A5 becomes 0xA5.
uint8_t lowByte(int32_t v) { return static_cast<uint8_t>(v); }

// The flash record stores each count one below its value, so MaxPlanes 1, MaxInterleaves 1 and
// MaxChips 0 give 2 × 2 × 1 = 4.
int planeFactor(const FlashCtrl& flash)
{
    return (flash.MaxPlanes + 1) * (flash.MaxInterleaves + 1) * (flash.MaxChips + 1);
}

}  // namespace

CfgCode::CfgCode(CfgTable* table, const std::string& name, CfgVariant variant)
    : CfgDataItem(table, name), m_variant(variant)
{
    // Runs here so a new item already holds the variant's sectors-per-code count.
    init();
}

CfgCode::~CfgCode() = default;

// The 6706 takes 5 sectors, the 6605 32, and every other variant 8.
uint8_t CfgCode::sectorsPerCode() const
{
    switch (m_variant) {
    case CfgVariant::V6706: return 5;
    case CfgVariant::V6605: return 32;
    default: return 8;
    }
}

int CfgCode::init()
{
    // Clears every field before setting the sectors-per-code count, so no scan or finish value
    // survives a reset.
    m_code = CodeCtrl();
    m_code.bSectorsPerCode = sectorsPerCode();
    return 0;
}

int CfgCode::serialize(void* place) { return CodeCtrlLayout::write(m_variant, m_code, place); }

int CfgCode::reverseSerialize(void* place) { return CodeCtrlLayout::read(m_variant, m_code, place); }

schema::DeviceResult CfgCode::update(schema::UsbDevice* device)
{
    // A null device passes an empty set list, which zeroes every block-set slot and leaves
    // bBlockSetNum alone.
    updateBlockSet(device != nullptr ? Sptr<schema::BaseData>(device->getSetList()) : Sptr<schema::BaseData>());
    return schema::DeviceResult::success();
}

int CfgCode::updateBlockSet(Sptr<schema::BaseData> setList)
{
    CodeCtrl& c = m_code;
    const int sets = setList ? setList->getCount() : 0;
    // Sets past CodeCtrl::kBlockSets are dropped without a log; the return value tells the caller
    // how many were copied.
    const int count = std::min(sets, CodeCtrl::kBlockSets);
    for (int i = 0; i < count; ++i) {
        Sptr<BlockSet> set = setList->getData(i);
        TESSOR_ASSERT(set);
        // Each count is narrowed to its field's width, so a value above the field's range keeps
        // only its low bits.
        c.wSetBlocks[i] = static_cast<uint16_t>(set->getBlocksCount());
        c.wSetPages[i] = static_cast<uint16_t>(set->getPagesCountEveryBlock());
        c.bSetSectorsPerPage[i] = static_cast<uint8_t>(set->getSectorCount());
        c.bSetStartSector[i] = static_cast<uint8_t>(set->getStartSector());
    }
    // Slots past the copied sets are zeroed, so no set from an earlier update stays in the record;
    // with three sets, slots 0 to 2 are filled and bBlockSetNum becomes 3.
    for (int i = count; i < CodeCtrl::kBlockSets; ++i) {
        c.wSetBlocks[i] = c.wSetPages[i] = 0;
        c.bSetSectorsPerPage[i] = c.bSetStartSector[i] = 0;
    }
    // Without a set list the count stays as the scan table left it.
    if (sets > 0) {
        c.bBlockSetNum = static_cast<uint8_t>(count);
    }
    return count;
}

// Flag-table geometry of the scan table: one flag bit per page.
void CfgCode::setFlagGeometry(int pagesPerBlock)
{
    // One bit per page gives pagesPerBlock / 8 bytes a block, at least 1. For example, 128 pages
    // give 16 bytes, a 256-byte bitmap for 16 blocks, and 512 / 16 = 32 blocks a flag sector.
    const int n = std::max(pagesPerBlock / 8, 1);
    m_code.bFlagLenPerBlk = static_cast<uint8_t>(n);
    m_code.bFlagBitmapLen = static_cast<uint8_t>(16 * n);
    m_code.bBlksPerFlagSector = static_cast<uint8_t>(SECTOR_BYTES / n);
}

// The later controllers count the flag sector in blocks per page bits.
void CfgCode::setFlagTableSteps(int pagesPerBlock)
{
    // With 128 pages this gives 16 bytes a block and 512 / 128 * 8 = 32 blocks a sector;
    // bFlagBitmapLen stays as setFlagGeometry left it.
    m_code.bFlagLenPerBlk = static_cast<uint8_t>(pagesPerBlock / 8);
    m_code.bBlksPerFlagSector = static_cast<uint8_t>(SECTOR_BYTES / std::max(pagesPerBlock, 1) * 8);
}

// Takes the record by value and returns the changed copy, so the caller decides whether it
// replaces m_code.
CodeCtrl CfgCode::withFlashSwitches(CodeCtrl c, const _FLASH_CHIP_INFO& chip)
{
    c.speedLow = lowByte(chip.Speedlow);
    c.bootloadEn = lowByte(chip.BootLoadEn);
    c.bSpeedChangeEn = lowByte(chip.SpeedChgEn);
    c.pRstDisa = lowByte(chip.ResetEnable);
    c.pLogRdRstDisa = lowByte(chip.LogRdRstEn);
    c.pLogWrRstDisa = lowByte(chip.LogWrRstEn);
    c.bSofCheckIntvTime = lowByte(chip.SofCheckTime);
    c.bSofErrNum = lowByte(chip.SofErrNum);
    // A fixed value, not taken from the chip profile.
    c.bPramUse = 5;
    return c;
}

CodeCtrl CfgCode::withSystemSet(CodeCtrl c, int startSector, int sectorsPerPage)
{
    // The same start sector goes to all three system-start fields, while only the two later count
    // fields take sectorsPerPage.
    c.bSysStart0 = c.bSysStart1 = c.bSysStart2 = static_cast<uint8_t>(startSector);
    c.bSysCount1 = c.bSysCount2 = static_cast<uint8_t>(sectorsPerPage);
    return c;
}

// The switches of the later controllers: from the flash profile, the rest fixed.
void CfgCode::setControlSwitches(const _FLASH_CHIP_INFO& chip)
{
    // Writes through a reference, so the switches land in m_code itself; rand_en and the geometry
    // fields are not touched.
    CodeCtrl& c = m_code;
    c = withFlashSwitches(c, chip);
    c.blockModeFlags = 0;
    // This LED default stands only until finish, which replaces both LED fields from the run
    // settings.
    c.bLEDFreqc = 0x30;
    c.bLEDOnOff = 0;
    c.PhotoEn = 0;
}

void CfgCode::update4Scan(const CfgDeviceView& device, const FlashCtrl& flashItem, bool flag)
{
    TESSOR_ASSERT(device.flash && device.disk && device.scan);
    m_diskInfo = device.disk;
    // Any variant other than V6706 and V6605 takes the 6716 path.
    if (m_variant == CfgVariant::V6706) {
        update4Scan6706(device, flag);
    } else if (m_variant == CfgVariant::V6605) {
        update4Scan6605(device, flashItem, flag);
    } else {
        update4Scan6716(device, flashItem, flag);
    }
}

void CfgCode::update4Scan6706(const CfgDeviceView& device, bool flag)
{
    const _FLASH_CHIP_INFO& chip = *device.flash->getChipInfo();
    CodeCtrl& c = m_code;
    c.rand_en = chip.Rand_enable != 0;
    setFlagGeometry(chip.PagePerBlock);
    // The chip count here comes from the flash profile, not from the disk geometry the other two
    // paths use.
    const int chips = device.flash->getChipsPerDisk();
    c.bCeCount = static_cast<uint8_t>(chips);
    // Chips × BlockPerChip narrowed to 16 bits: 2 chips of 2048 blocks give 4096.
    c.wTotalBlocks = static_cast<uint16_t>(chip.BlockPerChip * chips);
    c.bBlockSetNum = 1;
    const int level = device.scan->getScanLevel();
    // Scan levels 0 and 3, or a page of fewer than two sectors, keep the short 5-sector code; a
    // false flag does too. Otherwise the code takes 8 sectors.
    const bool shortCode = level == 3 || level == 0 || device.disk->getSectorsPerPage() < 2;
    c.bSectorsPerCode = shortCode || !flag ? 5 : 8;
}

void CfgCode::update4Scan6716(const CfgDeviceView& device, const FlashCtrl& flashItem, bool flag)
{
    const _FLASH_CHIP_INFO& chip = *device.flash->getChipInfo();
    CodeCtrl& c = m_code;
    c.bSectorsPerCode = 8;
    setFlagGeometry(chip.PagePerBlock);
    const int chips = device.disk->getChipsPerDisk();
    c.bCeCount = static_cast<uint8_t>(chips);
    // The chip count is narrowed to a byte before the product, matching what bCeCount holds.
    c.wTotalBlocks = static_cast<uint16_t>(static_cast<uint8_t>(chips) * device.disk->getBlocksPerChip());
    // Logical reads and writes use log2phy only when the flash record has neither MaxChips nor
    // MaxInterleaves of 2 or more.
    c.log2phyLogRW = flashItem.MaxChips >= 2 || flashItem.MaxInterleaves >= 2 ? 0 : 1;
    c.rand_en = lowByte(chip.Rand_enable);
    setControlSwitches(chip);
    const int priority = device.scan->getScanPriority();
    // At scan priority 0 or 1 with the flag set, the record addresses the flash as one CE of
    // grouped blocks. For example, 2 chips of 2048 blocks with a plane factor of 4 give 1024.
    if ((priority == 1 || priority == 0) && flag) {
        c.bCeCount = 1;
        c.wTotalBlocks = static_cast<uint16_t>(chips * device.disk->getBlocksPerChip() / planeFactor(flashItem));
    }
    c.bCfgTblCe = 0;
    c.bBlockSetNum = 0;
    // Replaces the per-block length and the blocks-per-sector that setFlagGeometry just wrote.
    setFlagTableSteps(chip.PagePerBlock);
    // Without the flag a code takes 2 pages; with it, bPagesPerCode keeps its value until finish.
    if (!flag) {
        c.bPagesPerCode = 2;
    }
}

void CfgCode::update4Scan6605(const CfgDeviceView& device, const FlashCtrl& flashItem, bool flag)
{
    const _FLASH_CHIP_INFO& chip = *device.flash->getChipInfo();
    CodeCtrl& c = m_code;
    // Same shape as the 6716 path, but the grouped layout is chosen at priority 3 or 0. A code
    // takes 32 sectors, or 8 pages without the flag.
    setControlSwitches(chip);
    c.bScanCfg = 1;
    c.log2phyLogRW = 0;
    c.bSectorsPerCode = 32;
    setFlagGeometry(chip.PagePerBlock);
    const int chips = device.disk->getChipsPerDisk();
    const int blocks = chips * device.disk->getBlocksPerChip();
    const int priority = device.scan->getScanPriority();
    if ((priority == 3 || priority == 0) && flag) {
        c.bCeCount = 1;
        // 2 chips of 4096 blocks with a plane factor of 2 give 4096 grouped blocks.
        c.wTotalBlocks = static_cast<uint16_t>(blocks / planeFactor(flashItem));
    } else {
        c.bCeCount = static_cast<uint8_t>(chips);
        c.wTotalBlocks = static_cast<uint16_t>(blocks);
    }
    c.bCfgTblCe = 0;
    c.bBlockSetNum = 0;
    setFlagTableSteps(chip.PagePerBlock);
    if (!flag) {
        c.bPagesPerCode = 8;
    }
}

CodeCtrl CfgCode::placedAt(CodeCtrl c, CfgVariant variant, const AllocatAddress& copy, int pagesPerBlock)
{
    const Sptr<BaseAddress> table = copy.getCfgTableAddress();
    const Sptr<BaseAddress> flagTable = copy.getFlagTableAddress();
    // Both addresses must be present, and pagesPerBlock must be positive for the relative page
    // numbers below.
    TESSOR_ASSERT(table && flagTable && pagesPerBlock > 0);
    // Pages count from page 0 of the table's block.
    const auto fromTableBlock = [&](const BaseAddress& page) {
        // Counts pages from page 0 of the table's block: with the table in block 10 and 64 pages a
        // block, page 3 of block 11 gives (11 − 10) × 64 + 3 = 67.
        return (page.getBlockNo() - table->getBlockNo()) * pagesPerBlock + page.getPageNo();
    };
    // Chip, block and page are each narrowed to their field widths.
    c.bCfgTblCe = static_cast<uint8_t>(table->getChipNo());
    c.wCfgTblBlkAddr = static_cast<uint16_t>(table->getBlockNo());
    c.bCfgTblPage = static_cast<uint8_t>(table->getPageNo());
    // A copy with no external-code index leaves bExtCodeIndexPage as the record already held it.
    if (Sptr<BaseAddress> index = copy.getExternalCodeIndexAddress()) {
        c.bExtCodeIndexPage = static_cast<uint8_t>(index->getPageNo());
    }
    c.bFlagTblPage = static_cast<uint8_t>(fromTableBlock(*flagTable));
    // Every slot starts as kNoEntry, so slots beyond the listed pages read as empty.
    std::fill(c.wExtCodePage, c.wExtCodePage + CodeCtrl::kExtCodePages, CodeCtrl::kNoEntry);
    // The 6605 lists its code pages in its external-code index sector.
    const int entries = CodeCtrlLayout::codePageEntries(variant);
    // A variant with no code-page entries keeps every slot at kNoEntry.
    if (entries > 0) {
        std::vector<Sptr<BaseAddress>> pages = AllocatAddress::pagesOf(copy.getExternalCodeAddress());
        const std::vector<Sptr<BaseAddress>> dpf = AllocatAddress::pagesOf(copy.getDpfCodeAddress());
        // External-code pages come first, then the photo-frame code pages, each in the order
        // pagesOf returns them.
        pages.insert(pages.end(), dpf.begin(), dpf.end());
        for (size_t k = 0; k < pages.size(); ++k) {
            // The first page beyond the record's slots is logged, and it and every later page are
            // left out.
            if (k == size_t(entries)) {
                CPLOG(3, "Code page %d has no entry, the code-control record holds %d", static_cast<int>(k), entries);
                break;
            }
            c.wExtCodePage[k] = static_cast<uint16_t>(fromTableBlock(*pages[k]));
        }
    }
    // One entry per change of block; a page bitmap spread over more than the
    // 16 entries is logged rather than written past them.
    std::fill(c.wPageTblBlkAddr, c.wPageTblBlkAddr + CodeCtrl::kPageTblBlocks, CodeCtrl::kNoEntry);
    const std::vector<int> blocks = copy.pageBitmapBlocks();
    for (size_t k = 0; k < blocks.size(); ++k) {
        if (k == size_t(CodeCtrl::kPageTblBlocks)) {
            CPLOG(3, "Block %d of the page bitmap has no entry, wPageTblBlkAddr holds %d", blocks[k],
                  CodeCtrl::kPageTblBlocks);
            break;
        }
        // Block numbers are stored as pageBitmapBlocks returns them, narrowed to 16 bits.
        c.wPageTblBlkAddr[k] = static_cast<uint16_t>(blocks[k]);
        CPLOG(7, "add block %d to wPageTblBlkAddr", blocks[k]);
    }
    return c;
}

void CfgCode::finish(const CfgDeviceView& device, const CodeAllocation& allocation, const FlashCtrl& flashItem,
                     BuildInfo* buildInfo)
{
    TESSOR_ASSERT(device.plane && allocation.addresses);
    TESSOR_ASSERT(device.settings && device.disk && device.flash);
    const schema::ConfigInfo& settings = *device.settings;
    const schema::DiskInfo& disk = *device.disk;
    const _FLASH_CHIP_INFO& chip = *device.flash->getChipInfo();
    const AllocatAddress& addresses = *allocation.addresses;
    CodeCtrl& c = m_code;

    // A status of 0 writes kLedOff; any other status writes 0.
    c.bLEDOnOff = settings.getLedStatus() == 0 ? kLedOff : 0;
    const int frequency = settings.getLedFreq();
    // A negative or too-large frequency keeps what setControlSwitches (0x30) or init (0) left.
    if (frequency >= 0 && frequency < static_cast<int>(sizeof kLedFrequencies)) {
        c.bLEDFreqc = kLedFrequencies[frequency];
    }
    // Resets sectors-per-code to the variant default, replacing the 5-or-8 choice of the 6706 scan
    // path.
    c.bSectorsPerCode = sectorsPerCode();
    c.bCeCount = static_cast<uint8_t>(disk.getChipsPerDisk());

    c.bPagesPerCode = static_cast<uint8_t>(allocation.pagesPerCode);
    // eccOpen is 1 when EccRule picks 12-bit ECC for this page size and flash ID.
    const int eccOpen = usesTwelveBitEcc(disk.getSectorsPerPage(), static_cast<uint32_t>(chip.ID)) ? 1 : 0;
    // The low byte of BusWord doubled plus the ECC bit: BusWord 1 with 12-bit ECC gives 3, and
    // BusWord 0 without it gives 0.
    c.bFlashMode = static_cast<uint8_t>(2 * lowByte(chip.BusWord) + eccOpen);
    CPLOG(7, "bFlashMode = %d   EccOpen = %d ", c.bFlashMode, eccOpen);
    // The photo-frame table address must be present whenever DPF is supported, and only then is
    // PhotoEn set.
    if (allocation.dpfSupport) {
        TESSOR_ASSERT(allocation.photoCfgTableAddress);
        c.PhotoCfgTableAddress = static_cast<uint32_t>(allocation.photoCfgTableAddress->getPhyAddress());
        CPLOG(7, "Dpf PhotoInfo CfgTable are wrote to %s", allocation.photoCfgTableAddress->logData());
        c.PhotoEn = 1;
    }

    // One less than the pages in block set 0, so 64 pages store 63.
    c.bPageTblValidPage = static_cast<uint8_t>(allocation.pagesInBlockSet0 - 1);
    if (buildInfo != nullptr) {
        buildInfo->finish(device);
    }

    // One bit per bitmap page, rounded up to whole bytes. For example, 100 pages give 13 bytes and
    // 512 / 13 = 39 blocks a flag sector; with 16 bitmap blocks, wLenOf16BlkPagFlg is 208.
    const int flagBytes = ceilDivide(allocation.pageBitmapPagesPerBlock, 8);
    TESSOR_ASSERT(flagBytes > 0);
    c.bFlagLenPerBlk = c.bFlagBitmapLen = static_cast<uint8_t>(flagBytes);
    c.bBlksPerFlagSector = static_cast<uint8_t>(SECTOR_BYTES / flagBytes);
    c.wLenOf16BlkPagFlg = static_cast<uint16_t>(flagBytes * allocation.pageBitmapBlocks);
    CPLOG(7, "wLenOf16BlkPagFlg %d", c.wLenOf16BlkPagFlg);
    TESSOR_ASSERT(c.wLenOf16BlkPagFlg != 0);

    const int blocks = disk.getChipsPerDisk() * disk.getBlocksPerChip();
    c.wTotalBlocks = static_cast<uint16_t>(blocks);
    // Only bit 0 is kept from before, so a block-mode bit set earlier stays even when the settings
    // turn block mode off.
    c.blockModeFlags &= 1;
    if (settings.checkBlockMode()) {
        c.blockModeFlags |= 1;
        // In block mode the total counts grouped blocks, divided by the plane factor of flashItem.
        c.wTotalBlocks = static_cast<uint16_t>(blocks / planeFactor(flashItem));
    }
    // With an empty set list, bBlockSetNum stays as the scan left it.
    updateBlockSet(device.setList);
    // Runs on the otherwise finished record; its returned copy replaces m_code, so placement is
    // the last write.
    c = placedAt(c, m_variant, addresses, disk.getPagesPerBlock());
}

void CfgCode::debug()
{
    const CodeCtrl& c = m_code;
    SystemInfo::debug("\tCfgCode Info :\n");
    SystemInfo::debug("\t\tspeedLow : %d \n", c.speedLow);
    SystemInfo::debug("\t\tbootloadEn : %d \n\n", c.bootloadEn);
    SystemInfo::debug("\t\tCtrlFlags_rsv2 : %d \n", c.CtrlFlags_rsv2);
    SystemInfo::debug("\t\tbSpeedChangeEn : %d \n\n", c.bSpeedChangeEn);
    SystemInfo::debug("\t\tpRstDisa : %d \n", c.pRstDisa);
    SystemInfo::debug("\t\tpLogRdRstDisa : %d \n\n", c.pLogRdRstDisa);
    SystemInfo::debug("\t\tpLogWrRstDisa : %d \n", c.pLogWrRstDisa);
    SystemInfo::debug("\t\tRsv1 : %d \n\n", c.Rsv1);
    SystemInfo::debug("\t\tbuildReplaceZoneEn : %d \n", c.buildReplaceZoneEn);
    SystemInfo::debug("\t\tsetError : %d \n\n", c.setError);
    SystemInfo::debug("\t\tlog2phyLogRW : %d \n", c.log2phyLogRW);
    SystemInfo::debug("\t\trand_en : %d \n\n", c.rand_en);
    SystemInfo::debug("\t\tzone128 : %d \n", c.zone128);
    SystemInfo::debug("\t\tRsv2 : %d \n\n", c.Rsv2);
    SystemInfo::debug("\t\tbPramUse : %d \n", c.bPramUse);
    SystemInfo::debug("\t\tbSofCheckIntvTime : %d \n\n", c.bSofCheckIntvTime);
    SystemInfo::debug("\t\tbSofErrNum : %d \n", c.bSofErrNum);
    SystemInfo::debug("\t\tbLEDOnOff : %d \n\n", c.bLEDOnOff);
    SystemInfo::debug("\t\tbLEDFreqc : %d \n", c.bLEDFreqc);
    SystemInfo::debug("\t\tBlock Address for CfgTable : %d \n", c.wCfgTblBlkAddr);
    SystemInfo::debug("\t\tPage No of Config Table : %d \n", c.bCfgTblPage);
    SystemInfo::debug("\t\tPage No of Flag Table : %d \n", c.bFlagTblPage);
    for (int i = 0; i < CodeCtrl::kExtCodePages; ++i) {
        SystemInfo::debug("\t\t\tPage No of External Code %d : %d \n", i, c.wExtCodePage[i]);
    }
    SystemInfo::debug("\t\tPages Count for  every Code : %d \n", c.bPagesPerCode);
    SystemInfo::debug("\t\tCode Length for every Code : %d \n\n", c.bSectorsPerCode);
    SystemInfo::debug("\t\tvalidate page of every block for page bitmap : %d \n", c.bPageTblValidPage);
    for (int i = 0; i < CodeCtrl::kPageTblBlocks; ++i) {
        SystemInfo::debug("\t\t\tBlock Addess of Block %d for Page Bitmap : %d \n", i, c.wPageTblBlkAddr[i]);
    }
    SystemInfo::debug("\n\t\tFlag table Info :\n");
    SystemInfo::debug("\t\t\tlength of Flags table for every Block : %d \n", c.bFlagLenPerBlk);
    SystemInfo::debug("\t\t\tHow many block contained in Flag Table(One Sector) : %d \n", c.bBlksPerFlagSector);
    SystemInfo::debug("\t\t\tBytes length of this Flag Table Bitmap : %d\n", c.bFlagBitmapLen);
    SystemInfo::debug("\t\tCE Count : %d ; Block Count for all CEs : %d\n", c.bCeCount, c.wTotalBlocks);
    SystemInfo::debug("\n\t\tNumber of Block Set : %d \n", c.bBlockSetNum);
    for (int i = 0; i < CodeCtrl::kBlockSets; ++i) {
        SystemInfo::debug("\t\t\tBlock Set %d :  Block Count : %d\t Page Count : %d \n", i, c.wSetBlocks[i],
                          c.wSetPages[i]);
        // Per-set sector fields are printed only for variants other than the 6706.
        if (m_variant != CfgVariant::V6706) {
            SystemInfo::debug("\t\t\tBlockSet %d :Sector Per Page %d; \tStart Sector : %d \n", i,
                              c.bSetSectorsPerPage[i], c.bSetStartSector[i]);
        }
    }
    SystemInfo::debug("\n\t\tPhotoEn : %d; PhotoCfgTableAddress : %d\n", c.PhotoEn,
                      static_cast<int>(c.PhotoCfgTableAddress));
    SystemInfo::debug("\n\t\tbFlashMode : %d\n", c.bFlashMode);
}

}  // namespace Tessor::usb
