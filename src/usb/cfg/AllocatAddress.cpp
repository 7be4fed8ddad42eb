/*
 * Builds and queries the page addresses of one copy of the system area. placesOf turns a
 * code-control record into single-page addresses, plus container addresses whose children are the
 * pages, all counted from page 0 of the table's block. takeCodeIndex can later refill the external
 * code from an index read back, but it needs the table address to be set first. pagesOf and
 * containerOf convert between containers and page lists, and the listing methods build on them.
 * strayFromRun and runPages compare pages as whole-device page numbers taken from the device's
 * disk geometry.
 */
#include "usb/cfg/AllocatAddress.h"

#include <algorithm>

#include "schema/base/Assert.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/CodeCtrlLayout.h"

namespace Tessor::usb {

using schema::BaseAddress;

namespace {

// Whole-device block of an address.
int diskBlockOf(const BaseAddress& a, schema::UsbDevice* device)
{
    // With no device or no disk information the blocks-per-chip term is 0, so only the block
    // number remains: chip 1 block 5 on 1024 blocks a chip gives 1029, but 5 without geometry.
    Sptr<schema::DiskInfo> disk = device != nullptr ? device->getDiskInfo() : Sptr<schema::DiskInfo>();
    return a.getChipNo() * (disk ? disk->getBlocksPerChip() : 0) + a.getBlockNo();
}

// Page `n` counted from page 0 of block `tableBlock`.
AllocatAddress::Address pageFrom(schema::UsbDevice* device, int tableBlock, int n, int pagesPerBlock, int sector)
{
    // Pages past the block's end spill into the following blocks: with 256 pages a block, table
    // block 10 and n = 300 give block 11 page 44.
    return AllocatAddress::Address(
        new BaseAddress(device, tableBlock + n / pagesPerBlock, n % pagesPerBlock, sector));
}

}  // namespace

AllocatAddress::AllocatAddress() : BaseData("Allocata Address")
{
    init();
}

int AllocatAddress::init()
{
    m_cfgTable = Address();
    m_cfgTableIndex = Address();
    m_externalCode = Address();
    m_dpfCode = Address();
    m_flagTable = Address();
    m_buildInfo = Address();
    m_pageBitmap = Address();
    m_externalCodeIndexRecord = Sptr<ExternalCodeIndex>(new ExternalCodeIndex());
    return 0;
}

Sptr<AllocatAddress> AllocatAddress::placesOf(schema::UsbDevice* device, CfgVariant variant, const CodeCtrl& code,
                                              uint8_t buildOffset, int pagesPerBlock, int startSector)
{
    // pageFrom divides by pagesPerBlock, so zero would divide by zero.
    TESSOR_ASSERT(pagesPerBlock > 0);
    // The constructor's init leaves every address empty, so any place not set below, such as the
    // index record and the photo-frame code, stays empty.
    Sptr<AllocatAddress> copy(new AllocatAddress());
    const int block = code.wCfgTblBlkAddr;
    // Every page the record names counts from page 0 of block wCfgTblBlkAddr and is read from
    // startSector.
    const auto at = [&](int n) { return pageFrom(device, block, n, pagesPerBlock, startSector); };
    copy->m_cfgTable = at(code.bCfgTblPage);
    if (ChipSetCapabilities::of(variant).codeIndex) {
        // The page after the table's, in its block or the next.
        const int index = code.bExtCodeIndexPage;
        // With 256 pages a block and table page 10, index page 3 becomes n = 259, which is page 3
        // of the next block; index page 12 stays in the table's block.
        copy->m_externalCodeIndex = at(index + (index > code.bCfgTblPage ? 0 : pagesPerBlock));
        // An empty container for now; takeCodeIndex fills it once the index has been read back.
        copy->m_externalCode = containerOf(device, {});
    } else {
        const int unused = CodeCtrlLayout::unusedCodePage(variant);
        std::vector<Address> pages;
        for (const uint16_t page : code.wExtCodePage) {
            // Zero entries, pages at or before the table's page, and the variant's unused-code
            // page are skipped; the rest keep the record's order.
            if (page > 0 && page > code.bCfgTblPage && page != unused) {
                pages.push_back(at(page));
            }
        }
        copy->m_externalCode = containerOf(device, pages);
    }
    copy->m_flagTable = at(code.bFlagTblPage);
    // The build information may cross into the next block, as any page past the block's end does
    // in pageFrom.
    copy->m_buildInfo = at(code.bCfgTblPage + buildOffset);
    std::vector<Address> bitmap;
    // Stops at the first kNoEntry or after kPageTblBlocks entries. Each listed block number is
    // taken as it stands, not relative to the table's block, and gives its page 0.
    for (int k = 0; k < CodeCtrl::kPageTblBlocks && code.wPageTblBlkAddr[k] != CodeCtrl::kNoEntry; ++k) {
        bitmap.push_back(Address(new BaseAddress(device, code.wPageTblBlkAddr[k], 0, startSector)));
    }
    copy->m_pageBitmap = containerOf(device, bitmap);
    return copy;
}

void AllocatAddress::takeCodeIndex(const unsigned char* index, int pagesPerBlock)
{
    TESSOR_ASSERT(m_cfgTable);
    schema::UsbDevice* device = m_cfgTable->getDevice();
    // The chip is folded into the block number, so the pages built below carry whole-device block
    // numbers.
    const int block = diskBlockOf(*m_cfgTable, device);
    std::vector<Address> pages;
    for (const int page : ExternalCodeIndex::entriesOf(index)) {
        pages.push_back(pageFrom(device, block, page, pagesPerBlock, m_cfgTable->getSectorNo()));
    }
    // Replaces whatever external code container was there before.
    m_externalCode = containerOf(device, pages);
}

std::vector<AllocatAddress::Address> AllocatAddress::pagesOf(const Address& address)
{
    std::vector<Address> pages;
    // An empty address gives an empty list instead of being dereferenced.
    for (int i = 0; address && i < address->getCount(); ++i) {
        pages.push_back(Address(address->getData(i)));
    }
    return pages;
}

AllocatAddress::Address AllocatAddress::containerOf(schema::UsbDevice* device, const std::vector<Address>& pages)
{
    // The container itself sits at block 0 page 0 sector 0; only its children carry places.
    Address container(new BaseAddress(device, 0, 0, 0));
    for (const Address& page : pages) {
        container->addData(Sptr<schema::BaseData>(page));
    }
    return container;
}

std::vector<int> AllocatAddress::pageBitmapBlocks() const
{
    std::vector<int> blocks;
    for (const Address& page : pagesOf(m_pageBitmap)) {
        TESSOR_ASSERT(page);
        const int block = diskBlockOf(*page, page->getDevice());
        // Only adjacent repeats are dropped: pages in blocks 7, 7, 9, 7 give 7, 9, 7.
        if (blocks.empty() || blocks.back() != block) {
            blocks.push_back(block);
        }
    }
    return blocks;
}

std::vector<AllocatAddress::Address> AllocatAddress::allPages() const
{
    std::vector<Address> pages = pagesButPageBitmap();
    const std::vector<Address> bitmap = pagesOf(m_pageBitmap);
    pages.insert(pages.end(), bitmap.begin(), bitmap.end());
    return pages;
}

std::vector<AllocatAddress::Address> AllocatAddress::pagesButPageBitmap() const
{
    std::vector<Address> pages;
    // Resulting order: index record, table, external-code index, code pages, photo-frame pages,
    // flag table, build information. Empty single addresses are skipped.
    for (const Address& single : {m_cfgTableIndex, m_cfgTable, m_externalCodeIndex}) {
        if (single) {
            pages.push_back(single);
        }
    }
    for (const Address& container : {m_externalCode, m_dpfCode}) {
        const std::vector<Address> held = pagesOf(container);
        pages.insert(pages.end(), held.begin(), held.end());
    }
    for (const Address& single : {m_flagTable, m_buildInfo}) {
        if (single) {
            pages.push_back(single);
        }
    }
    return pages;
}

AllocatAddress::Address AllocatAddress::strayFromRun() const
{
    schema::UsbDevice* device = m_cfgTable ? m_cfgTable->getDevice() : nullptr;
    Sptr<schema::DiskInfo> disk = device != nullptr ? device->getDiskInfo() : Sptr<schema::DiskInfo>();
    if (!disk || !m_buildInfo) {
        return {};
    }
    const int ppb = disk->getPagesPerBlock();
    // Block times pages per block plus page is computed in 64 bits so large blocks cannot overflow
    // an int.
    const auto linear = [&](const BaseAddress& a) { return int64_t{diskBlockOf(a, device)} * ppb + a.getPageNo(); };
    for (const Address& page : {m_externalCodeIndex, m_flagTable}) {
        // Both bounds are exclusive, so a page lying on the table's or the build information's
        // page counts as stray.
        if (page && (linear(*page) <= linear(*m_cfgTable) || linear(*page) >= linear(*m_buildInfo))) {
            return page;
        }
    }
    return {};
}

std::vector<AllocatAddress::Address> AllocatAddress::runPages() const
{
    std::vector<Address> pages;
    schema::UsbDevice* device = m_cfgTable ? m_cfgTable->getDevice() : nullptr;
    Sptr<schema::DiskInfo> disk = device != nullptr ? device->getDiskInfo() : Sptr<schema::DiskInfo>();
    // Returns nothing instead of dividing by zero pages a block.
    if (!disk || disk->getPagesPerBlock() <= 0 || !m_buildInfo) {
        return pages;
    }
    const int ppb = disk->getPagesPerBlock();
    const auto linear = [&](const BaseAddress& a) { return int64_t{diskBlockOf(a, device)} * ppb + a.getPageNo(); };
    // Table at whole-device page 1000 and build information at 1003 give four pages, 1000 to 1003;
    // build information at 2000 is capped at page 1255.
    const int64_t last = std::min(linear(*m_buildInfo), linear(*m_cfgTable) + 0xFF);
    for (int64_t n = linear(*m_cfgTable); n <= last; ++n) {
        // Each page is rebuilt from its whole-device number, so the block number includes the
        // chip, and every page uses the table's sector.
        pages.push_back(Address(new BaseAddress(device, static_cast<int>(n / ppb), static_cast<int>(n % ppb),
                                                m_cfgTable->getSectorNo())));
    }
    return pages;
}

std::string AllocatAddress::name() const
{
    return "the copy of the system area at " + (m_cfgTable ? nameOf(*m_cfgTable) : std::string("no page"));
}

std::string AllocatAddress::nameOf(const BaseAddress& page)
{
    // Chip 1 block 5 page 3 reads "chip 1 block 5 page 3"; on chip 0 it reads "block 5 page 3".
    return (page.getChipNo() != 0 ? "chip " + std::to_string(page.getChipNo()) + " " : std::string()) + "block " +
           std::to_string(page.getBlockNo()) + " page " + std::to_string(page.getPageNo());
}

}  // namespace Tessor::usb
