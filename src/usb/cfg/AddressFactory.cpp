/*
 * Lays out every copy of a device's system area inside one block set by reading the page and
 * sector bitmaps. allocateUDiskAddresses runs one pass per copy. In each pass, allocateConfigBlock
 * sizes the configuration run from the code images, findRun and takeRun pick its pages, and
 * assignRun gives them their roles. placePageBitmap and allocatePagesBitmapBlocks then take the
 * page-bitmap pages. The chosen addresses live in member fields that each pass overwrites, so
 * fillCopy must snapshot them into a new AllocatAddress before the next pass starts. Blocks taken
 * for a run or for the page bitmap are marked bad in the block bitmap and removed from the set, so
 * the next copy searches only what is left.
 */
#include "usb/cfg/AddressFactory.h"

#include <algorithm>

#include "core/CeilDivide.h"
#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/PlaneInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/CfgPageSteps.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CfgTableIndex.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cfg/CodeCtrl.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cfg/CodeFactory.h"
#include "usb/cmd/BitRange.h"
#include "usb/cmd/BlockBitmap.h"
#include "usb/cmd/BlockSet.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::usb {

namespace {

using schema::BaseAddress;
using schema::UsbConfiguration;

// A run is addressed by the controller relative to its first page.
constexpr int kRunPages = 0x100;

Sptr<BaseAddress> copyOf(const Sptr<BaseAddress>& a) { return Sptr<BaseAddress>(new BaseAddress(a)); }

// Logs only at level 7 or above, and only for a non-null address, so callers can pass fields that
// a pass left empty without checking them first.
void trace(const char* format, const Sptr<BaseAddress>& a)
{
    if (schema::getLogLevel() >= 7 && a) {
        CPLOG(7, format, a->logData());
    }
}

}  // namespace

AddressFactory::AddressFactory(schema::UsbDevice* device) : BaseData(device, "AddressFactory")
{
    init();
}

// Clears the configuration-table, external-code, flag-table, build-info and page-bitmap addresses
// and the index flag; the other address fields keep whatever they held.
int AddressFactory::init()
{
    m_cfgTable = Address();
    m_externalCode = Address();
    m_flagTable = Address();
    m_buildInfo = Address();
    m_pageBitmap = Address();
    m_hasCfgTableIndex = false;
    return 1;
}

AddressFactory::Address AddressFactory::getExternalCodeAddress() const
{
    if (m_externalCode && m_externalCode->getCount() > 0) {
        CPLOG(7, "%d address for external code", m_externalCode->getCount());
    }
    return m_externalCode;
}

AddressFactory::Address AddressFactory::getDpfCodeAddress() const
{
    if (m_dpfCode && m_dpfCode->getCount() > 0) {
        CPLOG(7, "%d address for DPF code", m_dpfCode->getCount());
    }
    return m_dpfCode;
}

bool AddressFactory::cfgTable8StepCheck(int pageIndex) { return CfgPageSteps::cfgTable8StepCheck(pageIndex); }

bool AddressFactory::v31CfgTable8stepCheck(int pageIndex, schema::UsbDevice* device)
{
    TESSOR_ASSERT(device != nullptr && device->getFlashInfo() && device->getDiskInfo());
    // The mode comes from the low byte of BusWord, the sectors per page and the chip ID, so a
    // page's eligibility depends on the chip as well as on its index.
    const _FLASH_CHIP_INFO& chip = *device->getFlashInfo()->getChipInfo();
    // The same flash mode the code-control record gives the controller.
    const uint8_t m = CfgPageSteps::v31Mode(chip.BusWord & 0xFF, 0, device->getDiskInfo()->getSectorsPerPage(),
                                            static_cast<uint32_t>(chip.ID));
    return CfgPageSteps::v31CfgTable8stepCheck(pageIndex, m);
}

const ChipSetCapabilities& AddressFactory::capabilities() const
{
    TESSOR_ASSERT(m_device->getVersion());
    return ChipSetCapabilities::ofDevice(m_device);
}

// Index-record firmware lets any page hold the table, and step-page-table firmware only pages that
// pass the v31 step check. Firmware with neither capability lets no page hold it, so findRun then
// finds no run.
bool AddressFactory::mayHoldCfgTable(int pageIndex) const
{
    const ChipSetCapabilities& firmware = capabilities();
    return firmware.indexRecords || (firmware.stepPageTable && v31CfgTable8stepCheck(pageIndex, m_device));
}

bool AddressFactory::pageUnusable(int pageIndex) const
{
    const PageBitmap& bitmap = *m_device->getPageBitmap();
    // A page outside the bitmap counts as unusable rather than being read past its end. For
    // example, a 4-byte bitmap covers pages 0 to 31, so page 32 gives 32 / 8 = 4, which is not
    // below 4, and the page is rejected.
    if (pageIndex < 0 || pageIndex / 8 >= bitmap.getLength()) {
        return true;
    }
    return BitRange::test(bitmap.getBitmap(), pageIndex);
}

AddressFactory::CodePages AddressFactory::codePages(const Sptr<ExternalCode>& code, int sectorsPerPage)
{
    CodePages pages;
    // A zero sectors-per-page would divide by zero below, so that case, like a missing or empty
    // image, takes no pages.
    if (sectorsPerPage <= 0 || !code || code->getCount() == 0) {
        return pages;
    }
    // Each piece has a run of whole pages of its own.
    pages.perPiece = ceilDivide(code->getSectorsPerPiece(), sectorsPerPage);
    pages.total = pages.perPiece * code->getCount();
    return pages;
}

Sptr<ExternalCode> AddressFactory::runExternalCode() const
{
    Sptr<CmdExternalCode> own = m_device != nullptr ? m_device->getExternalCode() : Sptr<CmdExternalCode>();
    if (own && own->getCode()) {
        return own->getCode();
    }
    CodeFactory* factory = CodeFactory::instance();
    return factory != nullptr ? factory->getCode(CODE_TYPE_FLASH) : Sptr<ExternalCode>();
}

AddressFactory::Address AddressFactory::allocateIndexPointerAddr(schema::UsbDevice* device)
{
    TESSOR_ASSERT(device != nullptr);
    if (m_device == nullptr) {
        m_device = device;
    }
    Sptr<schema::DiskInfo> disk = device->getDiskInfo();
    Sptr<SectorBitmap> sectors = device->getSectorBitmap();
    TESSOR_ASSERT(disk && sectors);
    const int ppb = disk->getPagesPerBlock();
    const int spp = disk->getSectorsPerPage();
    const int want = UsbConfiguration::instance()->getCfgTableCount();
    // This mask has one bit per sector of a page, capped at 16 bits. For example, 4 sectors per
    // page give 0xF, which matches a page whose sectors are all marked bad.
    const unsigned allBad = (1u << std::min(spp, 16)) - 1u;
    Address list;
    int count = 0;
    // The scan stops once count reaches want; the count == 0 test keeps it going until at least
    // one page is found.
    for (int b = CfgTableIndex::kFirstBlock; b < disk->getTotalBlocks() && (count == 0 || count != want); ++b) {
        for (int j = 0; j < ppb && (count == 0 || count != want); ++j) {
            const int p = b * ppb + j;
            if (!v31CfgTable8stepCheck(p, device)) {
                continue;
            }
            if (schema::getLogLevel() >= 7) {
                schema::SystemInfo::debugBuffer(sectors->getBitmapOfBlock(b), 64, "Block Buffer checked");
            }
            // For example, block 2 with 64 pages per block, page 3 and 4 sectors per page gives (2
            // * 64 + 3) * 4 = 524 as the page's first sector bit.
            const int64_t firstSector = (int64_t(b) * ppb + j) * spp;
            if (BitRange::readWord(sectors->getBitmap(), firstSector, std::min(spp, 16)) == allBad) {
                continue;
            }
            // The list head takes the first qualifying page's position, and that page is also
            // added as the first element, so the head names the block where the index pages start.
            if (!list) {
                list = Address(new BaseAddress(device, b, j, 0));
            }
            list->addData(Sptr<schema::BaseData>(new BaseAddress(device, b, j, 0)));
            ++count;
            CPLOG(7, "%d address added for IndexTable", count);
        }
    }
    if (!list) {
        CPLOG(4, "the find pos is not to used and we do not having any other choice to select a bad page to store ");
        return list;
    }
    Sptr<BlockBitmap> blocks = sectors->getBlockBitmap();
    for (int i = 0; i < list->getCount() && i < want; ++i) {
        Address page = list->getData(i);
        TESSOR_ASSERT(page);
        CPLOG(7, "No. %d IndexTable are allocated at %s", i, page->logData());
        // Converts to a whole-disk block number so the marks land on the same block in both
        // bitmaps. Several index pages in one block mark it more than once.
        const int block = page->getChipNo() * disk->getBlocksPerChip() + page->getBlockNo();
        sectors->setAsBad(block);
        if (blocks) {
            blocks->setAsBad(block);
        }
    }
    return list;
}

bool AddressFactory::allocateUDiskAddresses(Sptr<BlockSet> blockSet)
{
    TESSOR_ASSERT(blockSet);
    if (m_device == nullptr) {
        m_device = blockSet->getDevice();
    }
    TESSOR_ASSERT(m_device != nullptr);
    m_diskInfo = m_device->getDiskInfo();
    Sptr<AllocatAddress> container = m_device->getAllocatAddress();
    TESSOR_ASSERT(container && m_device->getCurrentPlaneInfo() && m_device->getCfgTable());
    Sptr<CfgCode> code = m_device->getCfgTable()->getCodeCtrl();
    TESSOR_ASSERT(code);
    TESSOR_ASSERT(m_device->getPageBitmap());
    // A fresh index list for each block set, so copies from an earlier call are not carried over.
    m_cfgTableIndex = Address(new BaseAddress(m_device, 0, 0, 0));
    m_refusal.clear();

    const int cfgTableCount = UsbConfiguration::instance()->getCfgTableCount();
    const bool indexPointer = capabilities().indexRecords;
    Address preAllocated;
    // On index-record firmware each copy consumes one pre-allocated index page, so the number of
    // copies is capped by how many exist.
    int copies = cfgTableCount;
    if (indexPointer) {
        m_hasCfgTableIndex = false;
        preAllocated = m_device->getPerAllocateCfgIndexPtr();
        TESSOR_ASSERT(preAllocated);
        CPLOG(7, "Count =%d", container->getCount());
        copies = std::min(copies, preAllocated->getCount());
    }
    // allocateConfigBlock overwrites the member addresses with this copy's run, and fillCopy below
    // snapshots them into this copy's set before the next iteration.
    for (int i = 0; i < copies; ++i) {
        if (!allocateConfigBlock(blockSet)) {
            if (i == 0) {
                CPLOG(indexPointer ? 3 : 4, "Space allocation of Config table on blockset failed");
                // The code alone names a bad-block count; the operator is told what found no room.
                if (m_refusal.empty()) {
                    m_refusal = "block set " + std::to_string(blockSet->getIndex()) +
                                " has no page where the configuration table may stand with the firmware code behind it";
                }
                return false;
            }
            // Repeating the previous run would program its pages twice.
            CPLOG(4, "Only %d of %d copies of the system area fit in blockset %d", i, copies, blockSet->getIndex());
            break;
        }
        Sptr<AllocatAddress> set(new AllocatAddress());
        if (indexPointer) {
            // The same index page serves this copy as both its configuration-table index and its
            // external-code index.
            Address page = preAllocated->getData(i);
            TESSOR_ASSERT(page);
            m_cfgTableIndex->addData(Sptr<schema::BaseData>(page));
            m_hasCfgTableIndex = true;
            set->setCfgTableIndexAddress(page);
            set->setExternalCodeIndexAddress(page);
        } else {
            m_hasCfgTableIndex = false;
            // Only set when the firmware has a code index; otherwise this holds whatever an
            // earlier assignment left.
            set->setExternalCodeIndexAddress(m_externalCodeIndex);
        }
        fillCopy(*set, indexPointer);
        if (!placePageBitmap(blockSet, *set)) {
            CPLOG(4, "Space allocation of Page Bitmap table on blockset failed");
            const PageBitmap& pages = *m_device->getPageBitmap();
            m_refusal = "block set " + std::to_string(blockSet->getIndex()) + " has no room for copy " +
                        std::to_string(i) + " of the page bitmap (" + std::to_string(pages.getLengthOfPage()) +
                        " pages in " + std::to_string(pages.getLengthOfBlock()) + " blocks, at most " +
                        std::to_string(kPageBitmapMaxBlocks) + ")";
            // Copies already appended to the container stay there when a later bitmap placement
            // fails.
            return false;
        }
        // A copy joins the device's address sets only after both its run and its page bitmap were
        // placed.
        container->addData(Sptr<schema::BaseData>(set));
    }

    // Records the set's start sector and sector count in the code-control record once, after all
    // copies.
    code->record() = CfgCode::withSystemSet(code->record(), blockSet->getStartSector(), blockSet->getSectorCount());
    return true;
}

void AddressFactory::fillCopy(AllocatAddress& set, bool indexPointer) const
{
    set.setCfgTableAddress(m_cfgTable);
    set.setExternalCodeAddress(m_externalCode);
    set.setDpfCodeAddress(m_dpfCode);
    set.setFlagTableAddress(m_flagTable);
    set.setBuildInfoAddress(m_buildInfo);
    trace("getCfgTableAddress at %s", set.getCfgTableAddress());
    if (indexPointer) {
        trace("getCfgTableIndexAddress at %s", set.getCfgTableIndexAddress());
        trace("setExternalCodeAddress at %s", set.getExternalCodeAddress());
    } else {
        trace("setExternalCodeIndexAddress at %s", set.getExternalCodeIndexAddress());
    }
    trace("getFlagTableAddress at %s", set.getFlagTableAddress());
    trace("getBuildInfoAddress at %s", set.getBuildInfoAddress());
}

bool AddressFactory::storesPageBitmap(const ChipSetCapabilities& firmware, const schema::PlaneInfo& plane,
                                      bool blockMode)
{
    // Stores a bitmap unless the device is in block mode over several planes and the firmware
    // cannot take a page bitmap in block mode.
    return !blockMode || plane.getTotalPlanes() <= 1 || firmware.pageBitmapInBlockMode;
}

int AddressFactory::pageBitmapPlanes(const ChipSetCapabilities& firmware, const schema::PlaneInfo& plane,
                                     const _FLASH_CHIP_INFO& chip, int chips, bool blockMode)
{
    if (!blockMode || plane.getTotalPlanes() <= 1) {
        return 1;
    }
    // For example, without index records, 2 chips with maxPlaneNum 1 give 2 * (1 + 1) = 4 planes.
    return firmware.indexRecords ? plane.getTotalPlanes() : chips * (chip.maxPlaneNum + 1);
}

bool AddressFactory::placePageBitmap(const Sptr<BlockSet>& blockSet, AllocatAddress& set)
{
    Sptr<schema::PlaneInfo> plane = m_device->getCurrentPlaneInfo();
    Sptr<schema::ConfigInfo> settings = m_device->getConfigInfo();
    Sptr<PageBitmap> pageBitmap = m_device->getPageBitmap();
    // Without settings, or outside block mode, a single plane is assumed and the bitmap's pages
    // come straight from blockSet.
    const bool multiPlane = settings && settings->checkBlockMode() && plane->getTotalPlanes() > 1;
    if (!multiPlane) {
        if (!pageBitmap->storeInBlockSet(blockSet).ok() || !allocatePagesBitmapBlocks(blockSet)) {
            return false;
        }
        set.setPageBitmapAddress(m_pageBitmap);
        return true;
    }
    const _FLASH_CHIP_INFO& chip = *m_device->getFlashInfo()->getChipInfo();
    int planesPerChip = 0;
    int groups = 0;
    // Index-record firmware takes its plane geometry from the plane info; other firmware takes it
    // from the chip's maxima and the chips per disk.
    if (capabilities().indexRecords) {
        planesPerChip = plane->getPlanePerChip();
        groups = plane->getChipCounts() * plane->getInterleavePerChip();
    } else {
        planesPerChip = chip.maxPlaneNum + 1;
        groups = (chip.maxIntlvNum + 1) * m_diskInfo->getChipsPerDisk();
    }
    const int divisor = pageBitmapPlanes(capabilities(), *plane, chip, m_diskInfo->getChipsPerDisk(), true);
    Sptr<BlockBitmap> blocks = m_device->getSectorBitmap()->getBlockBitmap();
    TESSOR_ASSERT(blocks);
    // A temporary set is filled with the blocks in multi-plane grouping, so the bitmap is divided
    // per plane and its pages are taken from that grouping rather than from blockSet.
    Sptr<BlockSet> planeSet(new BlockSet(m_device, "Blockset"));
    // A bitmap the planes do not divide is logged and loads no block.
    (void)blocks->addIntoBlockSetInMultiPlaneMode(planeSet, planesPerChip, groups);
    pageBitmap->updatePageBitmapFromBlockSet(planeSet, divisor);
    if (!pageBitmap->storeInBlockSet(blockSet).ok() || !allocatePagesBitmapBlocks(planeSet)) {
        return false;
    }
    set.setPageBitmapAddress(m_pageBitmap);
    // The planes divided the bitmap above, so this cannot fail.
    (void)blocks->addIntoBlockSetInSinglePlaneMode(blockSet, planesPerChip, groups);
    pageBitmap->updatePageBitmapFromBlockSet(blockSet, 1);
    return true;
}

bool AddressFactory::allocateConfigBlock(Sptr<BlockSet> blockSet)
{
    // The set's sector count is used as the sectors per page for sizing the code pages.
    const int spp = blockSet->getSectorCount();
    const bool codeIndex = capabilities().codeIndex;
    const Sptr<ExternalCode> externalCode = runExternalCode();
    const CodePages external = codePages(externalCode, spp);
    const CodePages dpf = dpfCodePages(spp);
    CPLOG(7, "codeLength %d   codeCount %d  _pagesCountPercode %d", externalCode ? externalCode->getCodeLength() : 0,
          external.perPiece > 0 ? external.total / external.perPiece : 0, external.perPiece);
    CPLOG(7, "external codes need %d pages for stored in this blockSet", external.total);
    if (!codePagesListed(externalCode, external, dpf, spp, codeIndex)) {
        return false;
    }
    // The 3 are the configuration table, the flag table and the build information, plus one for a
    // code index. For example, 6 external pages, no DPF pages and a code index need 6 + 0 + 3 + 1
    // = 10 pages.
    const int need = external.total + dpf.total + 3 + (codeIndex ? 1 : 0);
    CPLOG(7, "Allocate Config table address in No.%d blockset (blocks count %d)", blockSet->getIndex(),
          blockSet->getBlocksCount());
    CPLOG(7, "current Blockset has %d Blocks", blockSet->getBlocksCount());
    if (blockSet->getPagesCountEveryBlock() <= 0) {
        return false;
    }
    const std::optional<std::vector<Address>> pages = findRun(blockSet, need);
    if (!pages) {
        return false;
    }
    // These counts are stored only when a run was taken, so they describe the last set that
    // succeeded.
    m_pagesCount4ExternalCode = external.total;
    m_pagesCountPerCode = external.perPiece;
    m_pagesCount4DpfCode = dpf.total;
    m_pagesCount4BlockSet0 = blockSet->getPagesCountEveryBlock();
    m_sectorsCount4BlockSet0 = spp;
    assignRun(*pages, external.total, dpf.total, codeIndex);
    return true;
}

AddressFactory::CodePages AddressFactory::dpfCodePages(int sectorsPerPage)
{
    CodeFactory* factory = CodeFactory::instance();
    return UsbConfiguration::instance()->isDpfSupport() && factory != nullptr
               ? codePages(factory->getCode(CODE_TYPE_DPF), sectorsPerPage)
               : CodePages();
}

bool AddressFactory::codePagesListed(const Sptr<ExternalCode>& externalCode, const CodePages& external,
                                     const CodePages& dpf, int sectorsPerPage, bool codeIndex)
{
    // The code-control record lists each code page; the 6605 lists them in its index sector.
    const std::optional<CfgVariant> variant = m_device->getCfgTable()->getVariant();
    // An unknown table variant allows no code pages, so any code image is then refused.
    const int codePageLimit = codeIndex ? ExternalCodeIndex::MAX_ENTRIES
                              : variant   ? CodeCtrlLayout::codePageEntries(*variant)
                                          : 0;
    // For example, 6 external pages and 2 DPF pages fit a limit of 8 but not a limit of 7.
    if (external.total + dpf.total <= codePageLimit) {
        return true;
    }
    std::string files = externalCode ? externalCode->fileNames() : std::string();
    if (dpf.total > 0) {
        files += ", " + CodeFactory::instance()->getCode(CODE_TYPE_DPF)->fileNames();
    }
    m_refusal = "the firmware code (" + files + ") needs " + std::to_string(external.total + dpf.total) +
                " code pages of " + std::to_string(sectorsPerPage) + " sectors, but the system area lists at most " +
                std::to_string(codePageLimit);
    CPLOG(3, "%s", m_refusal.c_str());
    return false;
}

std::optional<std::vector<AddressFactory::Address>> AddressFactory::findRun(const Sptr<BlockSet>& blockSet, int need)
{
    const int ppbSet = blockSet->getPagesCountEveryBlock();
    const int ppb = m_diskInfo->getPagesPerBlock();
    for (int ii = 0; ii < blockSet->getBlocksCount(); ++ii) {
        const int blockNo = *blockSet->getBlockNo(ii);
        int good = 0;
        // Only the first page in each block that may hold the table is tried: the code below
        // either returns or breaks out to the next block.
        for (int j = 0; j < ppb; ++j) {
            const int p = blockNo * ppb + j;
            if (pageUnusable(p)) {
                continue;
            }
            ++good;
            if (!mayHoldCfgTable(p)) {
                continue;
            }
            // This equals ceil((good - 1 + need) / ppbSet), assuming each block yields ppbSet
            // usable pages. For example, with ppbSet 64, a table at the 60th good page with need
            // 10 gives (64 + 60 + 10 - 2) / 64 = 2 blocks.
            const int needBlk = (ppbSet + good + need - 2) / ppbSet;
            CPLOG(7, "needBlkCountInBlkSet = %d,ii =%d", needBlk, ii);
            // The run must leave at least one block of the set after it; otherwise the search
            // stops for the whole set, not just this block.
            if (ii + needBlk >= blockSet->getBlocksCount()) {
                CPLOG(3, "Out of the range ! cfgtable Cann't Allocate from this Block set");
                return std::nullopt;
            }
            // The controller addresses a run from its first page, so its physical blocks must span
            // at most kRunPages pages. For example, with 64 pages per block, blocks 10 to 13 span
            // 256 and fit, while blocks 10 to 14 span 320 and move the search on.
            const int span = (*blockSet->getBlockNo(ii + needBlk - 1) - blockNo + 1) * ppb;
            if (span > kRunPages) {
                break;
            }
            // A failing takeRun ends the search; later blocks are not tried.
            return takeRun(blockSet, ii, j, needBlk, need);
        }
    }
    return std::nullopt;
}

void AddressFactory::assignRun(const std::vector<Address>& pages, int externalPages, int dpfPages, bool codeIndex)
{
    const int n = static_cast<int>(pages.size());
    int at = 0;
    // The run's layout is fixed by position: the code index first, then the code pages, with the
    // flag table and build info last. need is at least 3, so pages holds at least the 2 slots read
    // from the end.
    if (codeIndex) {
        m_externalCodeIndex = copyOf(pages[at++]);
        trace("6605 externalCodeIndex is at %s", m_externalCodeIndex);
    }
    m_externalCode = listOf(pages, at, at + externalPages);
    for (int k = at; k < at + externalPages; ++k) {
        trace(codeIndex ? "6605 externalCode is at %s" : "externalCode is at %s", pages[k]);
    }
    at += externalPages;
    m_dpfCode = listOf(pages, at, at + dpfPages);
    m_flagTable = copyOf(pages[n - 2]);
    trace("flagsTable is at %s", m_flagTable);
    m_buildInfo = copyOf(pages[n - 1]);
    trace("BuildInfo is at %s", m_buildInfo);
}

std::optional<std::vector<AddressFactory::Address>> AddressFactory::takeRun(const Sptr<BlockSet>& blockSet, int ii,
                                                                            int page, int needBlocks, int need)
{
    const int ppb = m_diskInfo->getPagesPerBlock();
    const int start = blockSet->getStartSector();
    const int blockNo = *blockSet->getBlockNo(ii);
    // The table's page itself is not returned; only the usable pages after it, up to need - 1, are
    // collected.
    const int cfgPage = blockNo * ppb + page;
    std::vector<Address> pages;
    std::vector<int> run;
    for (int k = ii; k < ii + needBlocks; ++k) {
        const int b = *blockSet->getBlockNo(k);
        run.push_back(b);
        for (int j = 0; j < ppb && static_cast<int>(pages.size()) < need - 1; ++j) {
            const int p = b * ppb + j;
            if (p > cfgPage && !pageUnusable(p)) {
                pages.push_back(Address(new BaseAddress(m_device, b, j, start)));
            }
        }
    }
    CPLOG(7, "count = %d", static_cast<int>(pages.size()));
    // On a shortfall, m_cfgTable, the bitmaps and the set are all left as they were.
    if (static_cast<int>(pages.size()) < need - 1) {
        CPLOG(3, "The run from block %d holds only %d of the %d pages the system area needs", blockNo,
              static_cast<int>(pages.size()) + 1, need);
        return std::nullopt;
    }
    m_cfgTable = Address(new BaseAddress(m_device, blockNo, page, start));
    Sptr<BlockBitmap> blocks = m_device->getSectorBitmap()->getBlockBitmap();
    TESSOR_ASSERT(blocks);
    // Every block of the run is marked bad and removed, even a block none of whose pages was
    // taken.
    for (int b : run) {
        blocks->setAsBad(b);
        blockSet->removeBlock(b);
    }
    return pages;
}

AddressFactory::Address AddressFactory::listOf(const std::vector<Address>& pages, int from, int to) const
{
    // With an empty range the head takes the table's position. Zeroing the page and sector leaves
    // the head naming a block, while each element keeps its own page.
    Address list(new BaseAddress(from < to ? pages[from] : m_cfgTable));
    list->setPageNo(0);
    list->setSectorNo(0);
    for (int k = from; k < to; ++k) {
        list->addData(Sptr<schema::BaseData>(copyOf(pages[k])));
    }
    return list;
}

bool AddressFactory::allocatePagesBitmapBlocks(Sptr<BlockSet> blockSet)
{
    Sptr<PageBitmap> pageBitmap = m_device->getPageBitmap();
    Sptr<SectorBitmap> sectors = m_device->getSectorBitmap();
    Sptr<BlockBitmap> blocks = sectors->getBlockBitmap();
    Sptr<schema::PlaneInfo> plane = m_device->getCurrentPlaneInfo();
    TESSOR_ASSERT(blocks && plane);
    const int ppb = m_diskInfo->getPagesPerBlock();
    const int ppbSet = blockSet->getPagesCountEveryBlock();
    m_pageBitmap = Address(new BaseAddress(m_device, 0, 0, 0));
    Sptr<schema::ConfigInfo> settings = m_device->getConfigInfo();
    const int planes = plane->getTotalPlanes();
    // When the bitmap is not stored, the copy gets the empty list and counts as placed.
    if (!storesPageBitmap(capabilities(), *plane, settings && settings->checkBlockMode())) {
        return true;
    }
    // For example, a 10-page bitmap over 4 planes needs ceil(10 / 4) = 3 pages per copy.
    const int pagesNeeded = ceilDivide(pageBitmap->getLengthOfPage(), std::max(planes, 1));
    const int blocksNeeded = ceilDivide(pageBitmap->getLengthOfBlock(), std::max(planes, 1));
    if (planes <= 1) {
        CPLOG(7, "Single Plane %d pages(%d blocks) are need by page bitmap", pagesNeeded,
              pageBitmap->getLengthOfBlock());
    } else {
        CPLOG(7, "Multi Plane %d pages(%d blocks) are need by page bitmap", pagesNeeded, blocksNeeded);
    }
    // Blocks are taken until every page the bitmap needs has one: a block
    // may give fewer pages than the set's, or none.
    int taken = 0;
    for (int ii = 0; ii < blockSet->getBlocksCount() && taken < pagesNeeded;) {
        const int blockNo = *blockSet->getBlockNo(ii);
        Sptr<AddrInfo> request(new AddrInfo(1, std::min(ppbSet, pagesNeeded - taken), false));
        Address list = allocateAddress(blockNo * ppb, blockSet->getStartSector(), request);
        // A block with no usable pages is skipped; a block that yields pages leaves the set, so ii
        // is not advanced after a take.
        if (!list) {
            ++ii;
            continue;
        }
        CPLOG(7, "No.%d block with BlockNo. %d is removing", ii, blockNo);
        blocks->setAsBad(blockNo);
        sectors->setAsBad(blockNo);
        blockSet->removeBlock(blockNo);
        CPLOG(7, "%d pages are allocated in this block", list->getCount());
        Address first = list->getData(0);
        for (int k = 0; k < list->getCount(); ++k) {
            Address page = list->getData(k);
            TESSOR_ASSERT(page);
            m_pageBitmap->addData(Sptr<schema::BaseData>(copyOf(page)));
        }
        taken += list->getCount();
        // Overwritten on each take, so the head ends at the first page of the last block taken, as
        // a whole-disk block number.
        m_pageBitmap->setBlockNo(first->getChipNo() * m_diskInfo->getBlocksPerChip() + first->getBlockNo());
        m_pageBitmap->setPageNo(first->getPageNo());
    }
    if (taken >= pagesNeeded) {
        return true;
    }
    CPLOG(4, "No enough blocks can be allocated for page bitmap in blockset %d, only  blocks have been allocated",
          blockSet->getIndex());
    return false;
}

AddressFactory::Address AddressFactory::allocateAddress(int firstPage, int sector, Sptr<AddrInfo> request)
{
    const int ppb = m_diskInfo->getPagesPerBlock();
    const int block = firstPage / ppb;
    // For example, with 64 pages per block, firstPage 130 gives block 2 and an end of 192, or the
    // disk's last page if that comes sooner.
    const int end = std::min((block + 1) * ppb, m_diskInfo->getTotalPages());
    const int want = request->getPagesCount();
    CPLOG(7, "i = %d ,allocatePageCount =%d,pageIndex =%d,endPageIndex =%d", 0, want, firstPage, end);
    if (want <= 0) {
        return Address();
    }
    Address list(new BaseAddress(m_device, block, 0, 0));
    bool checkCfg = request->getIsCfgBlock();
    const int chipSet = UsbConfiguration::instance()->getChipSet();
    for (int p = firstPage; p < end && list->getCount() < want; ++p) {
        if (pageUnusable(p)) {
            continue;
        }
        // Only the first accepted page must pass the step check matching the firmware or chipset;
        // after it checkCfg is cleared, and the later pages need only be usable.
        if (checkCfg && ((capabilities().indexRecords && !v31CfgTable8stepCheck(p, m_device)) ||
                         (chipSet == schema::CHIPSET_6716 && !cfgTable8StepCheck(p)))) {
            continue;
        }
        if (checkCfg) {
            CPLOG(7, "CfgTable is allocated at page =%d", p);
        }
        list->addData(Sptr<schema::BaseData>(new BaseAddress(m_device, p / ppb, p % ppb, sector)));
        checkCfg = false;
    }
    return list->getCount() > 0 ? list : Address();
}

}  // namespace Tessor::usb
