#include "usb/sysarea/FlashRecordFit.h"

#include <algorithm>
#include <vector>

#include "schema/device/ConfigInfo.h"
#include "schema/device/PlaneInfo.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/AddressFactory.h"
#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CfgCode.h"
#include "usb/cfg/CfgFlash.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/CodeAllocation.h"
#include "usb/cfg/CfgTableLayout.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cfg/FlashCtrlLayout.h"
#include "usb/cmd/BitmapGeometry.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::usb {

namespace {

// The table's two records as the factory's scan stages leave them for the
// identified flash: the scan's own table with the plane layout, then the
// flash-writing firmware's without it, the code-control record following
// the flash record of each stage.
struct ScanStages {
    FlashCtrl flash;
    CodeCtrl code;
};

// The flash record is made over the record as read: a field the factory
// sets from the flash and the scan settings whatever the run before left is
// made again, one it sets only on some roads (the cache-program command of
// a scan at low priority, the reserved bits) keeps what was read. The
// code-control record starts as a new table's does (the oldest chip set's,
// which no low format writes, as read).
ScanStages scanStages(const CfgDeviceView& view, CfgVariant variant, const FlashCtrl& read, const CodeCtrl& readCode)
{
    CfgTable scratch(nullptr, "FlashRecordFit", CFG_TABLE_DEFAULT);
    CfgFlash& item = *scratch.getFlashCtrl();
    item.record() = read;
    CfgCode code(nullptr, "FlashRecordFit", variant);
    if (variant == CfgVariant::V6706) {
        code.record() = readCode;
    }
    for (const bool planeLayout : {true, false}) {
        item.update4Scan(view, planeLayout);
        if (variant != CfgVariant::V6706) {
            code.update4Scan(view, item.record(), planeLayout);
        }
    }
    return {item.record(), code.record()};
}

// The flash record the factory writes: the scan stages', finished, with
// the block sets' sectors as read.
FlashCtrl refitted(const CfgDeviceView& view, const FlashCtrl& scanned, const FlashCtrl& read)
{
    CfgTable scratch(nullptr, "FlashRecordFit", CFG_TABLE_DEFAULT);
    CfgFlash& item = *scratch.getFlashCtrl();
    item.record() = scanned;
    item.finish(view);
    FlashCtrl made = item.record();
    std::copy(std::begin(read.bBlockSetSectorsPerPage), std::end(read.bBlockSetSectorsPerPage),
              std::begin(made.bBlockSetSectorsPerPage));
    std::copy(std::begin(read.bBlockSetStartSector), std::end(read.bBlockSetStartSector),
              std::begin(made.bBlockSetStartSector));
    made.bStartSectorNo = read.bStartSectorNo;
    return made;
}

// The flag table's geometry of `record`: its length a block, blocks a
// sector, bitmap length and the length of the page bitmap's flags.
struct FlagGeometry {
    uint8_t perBlock;
    uint8_t blocksPerSector;
    uint8_t bitmapLength;
    uint16_t pageBitmapFlags;

    static FlagGeometry of(const CodeCtrl& c)
    {
        return {c.bFlagLenPerBlk, c.bBlksPerFlagSector, c.bFlagBitmapLen, c.wLenOf16BlkPagFlg};
    }
    // As a table of `variant` holds it: a field its record does not keep
    // reads back as zero (the 6605 keeps only the page bitmap's flags).
    static FlagGeometry kept(CfgVariant variant, const CodeCtrl& c)
    {
        std::vector<unsigned char> record(size_t(CodeCtrlLayout::length(variant)), 0);
        (void)CodeCtrlLayout::write(variant, c, record.data());  // the record's length
        CodeCtrl back;
        (void)CodeCtrlLayout::read(variant, back, record.data());  // the record's length
        return of(back);
    }
    void into(CodeCtrl& c) const
    {
        c.bFlagLenPerBlk = perBlock;
        c.bBlksPerFlagSector = blocksPerSector;
        c.bFlagBitmapLen = bitmapLength;
        c.wLenOf16BlkPagFlg = pageBitmapFlags;
    }
    bool operator==(const FlagGeometry&) const = default;
};

// The code-control record the factory's low format ends with for the
// identified flash and the copy at `places`: the scan stages' record
// finished over the allocation the record gives. What only the run's
// settings or the block sets the scan found give (the LEDs, the code's
// page count, the photo frame, the sets in use) is the device's; every copy
// of the system area's set names the one the record names first. The flag
// table's geometry is the factory's for the page bitmap it stores in the
// system area's set or, where the copy stores none, the scan stages',
// whole as far as the record keeps it: a disk the device tool made keeps it.
CodeCtrl refittedCode(schema::UsbDevice* device, const CfgDeviceView& view, CfgVariant variant, const CodeCtrl& read,
                      const ScanStages& scanned, const FlashCtrl& flash, const Sptr<AllocatAddress>& places)
{
    const _FLASH_CHIP_INFO& chip = *view.flash->getChipInfo();
    CfgCode item(nullptr, "FlashRecordFit", variant);
    item.record() = scanned.code;
    CodeAllocation allocation;
    allocation.addresses = places;
    allocation.pagesPerCode = read.bPagesPerCode;
    allocation.pagesInBlockSet0 = read.bPageTblValidPage + 1;
    allocation.pageBitmapPagesPerBlock = view.disk->getPagesPerBlock();
    const ChipSetCapabilities& firmware = ChipSetCapabilities::ofDevice(device);
    const bool blockMode = view.settings->checkBlockMode();
    const int planes =
        AddressFactory::pageBitmapPlanes(firmware, *view.plane, chip, view.disk->getChipsPerDisk(), blockMode);
    allocation.pageBitmapBlocks =
        std::max(PageBitmap::blocksToStore(PageBitmap::lengthOf(BitmapGeometry::ofDevice(device), planes),
                                           read.bSysCount1, allocation.pagesInBlockSet0),
                 1);
    item.finish(view, allocation, flash, nullptr);
    CodeCtrl made = item.record();
    made.bLEDOnOff = read.bLEDOnOff;
    made.bLEDFreqc = read.bLEDFreqc;
    made.PhotoEn = read.PhotoEn;
    made.PhotoCfgTableAddress = read.PhotoCfgTableAddress;
    // That disk stores no page bitmap for a flag table to describe.
    if (const FlagGeometry scan = FlagGeometry::of(scanned.code);
        places->pageBitmapBlocks().empty() && FlagGeometry::of(read) == FlagGeometry::kept(variant, scanned.code)) {
        scan.into(made);
    }
    if (!AddressFactory::storesPageBitmap(firmware, *view.plane, blockMode)) {
        std::fill(std::begin(made.wPageTblBlkAddr), std::end(made.wPageTblBlkAddr), CodeCtrl::kNoEntry);
    }
    made.bBlockSetNum = read.bBlockSetNum;
    const int inUse = std::min<int>(read.bBlockSetNum, CodeCtrl::kBlockSets);
    for (int i = 0; i < inUse; ++i) {
        made.wSetBlocks[i] = read.wSetBlocks[i];
        made.wSetPages[i] = read.wSetPages[i];
        made.bSetSectorsPerPage[i] = read.bSetSectorsPerPage[i];
        made.bSetStartSector[i] = read.bSetStartSector[i];
    }
    return CfgCode::withSystemSet(made, read.bSysStart0, read.bSysCount1);
}

}  // namespace

std::string FlashRecordFit::faultOf(schema::UsbDevice* device, CfgVariant variant, const unsigned char* table,
                                    const CodeCtrl& code, const Sptr<AllocatAddress>& places,
                                    const unsigned char* build)
{
    const CfgTableLayout layout = CfgTableLayout::of(variant);
    Sptr<FlashInfo> identified = device->getFlashInfo();
    Sptr<schema::DiskInfo> disk = device->getDiskInfo();
    if (!identified || !disk) {
        return "the station identified no flash to compare its flash record with";
    }
    FlashCtrl read;
    (void)FlashCtrlLayout::read(variant, read, table + layout.flashInfo);  // the record's length
    BuildInfo scan(nullptr);
    (void)scan.reverseSerialize(const_cast<unsigned char*>(build));  // always 0
    const bool blockMode = (code.blockModeFlags & 1) != 0;
    const _FLASH_CHIP_INFO& chip = *identified->getChipInfo();

    CfgDeviceView view;
    // The part record is the station's: a copy takes what the scan would write into it.
    view.flash = Sptr<FlashInfo>(new FlashInfo(*identified));
    view.disk = disk;
    view.plane = blockMode ? Sptr<schema::PlaneInfo>(new schema::PlaneInfo(
                                 disk->getChipsPerDisk(), chip.maxIntlvNum + 1, chip.maxPlaneNum + 1))
                           : Sptr<schema::PlaneInfo>(new schema::PlaneInfo(1, 1, 1));
    view.scan = Sptr<schema::ScanConfig>(new schema::ScanConfig(nullptr, "FlashRecordFit"));
    view.scan->setScanLevel(scan.getScanLevel());
    view.scan->setScanPriority(scan.getScanPriority());
    view.scan->setScanSpeed(read.bRd_CYCLE | read.bWr_CYCLE << 8);
    view.settings = Sptr<schema::ConfigInfo>(new schema::ConfigInfo());
    view.settings->setVoltage(read.b3V3OutCfg);
    view.settings->setBlockMode(blockMode);

    // Each record as the identified flash makes it against the table's; a
    // field the variant does not keep compares equal.
    const auto differing = [&](const char* record, const unsigned char* found, int length,
                               const auto& write) -> std::string {
        std::vector<unsigned char> made(size_t(length), 0);
        (void)write(made.data());  // the record's length
        for (int i = 0; i < length; ++i) {
            if (made[size_t(i)] != found[i]) {
                return "byte " + std::to_string(i) + " of its " + record + " is " + std::to_string(found[i]) +
                       " where the flash the station identified (" + identified->getFlashId() + ") gives " +
                       std::to_string(made[size_t(i)]);
            }
        }
        return "";
    };
    const ScanStages scanned = scanStages(view, variant, read, code);
    const FlashCtrl made = refitted(view, scanned.flash, read);
    if (std::string fault = differing("flash record", table + layout.flashInfo, FlashCtrlLayout::length(variant),
                                      [&](unsigned char* at) { return FlashCtrlLayout::write(variant, made, at); });
        !fault.empty()) {
        return fault;
    }
    std::vector<unsigned char> asRead(size_t(CodeCtrlLayout::length(variant)), 0);
    (void)CodeCtrlLayout::write(variant, code, asRead.data());  // the record's length
    const CodeCtrl laidOut = refittedCode(device, view, variant, code, scanned, read, places);
    // Against the record as read, written back: only the fields the layout fixes can differ.
    return differing("code-control record", asRead.data(), CodeCtrlLayout::length(variant),
                     [&](unsigned char* at) { return CodeCtrlLayout::write(variant, laidOut, at); });
}

}  // namespace Tessor::usb
