/*
 * Works out where each page of a system copy lies from its code-control record. Every place comes
 * from at, which counts pages from page 0 of the table's block and moves into later blocks as it
 * goes. Code pages come either from the record's list or, for variants with an external-code
 * index, from takeCodeIndex once the index is read. runBetween lists each page from the table up
 * to the build information.
 */
#include "usb/cfg/SystemPlaces.h"

#include <algorithm>
#include <string>

#include "schema/base/Assert.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cfg/ExternalCodeIndex.h"

namespace Tessor::usb {

using schema::BaseAddress;

namespace {

// The 6605's external-code index page, counted from page 0 of the table's
// block: the page after the table's, in its block or the next.
int codeIndexPage(const CodeCtrl& code, int pagesPerBlock)
{
    // With 64 pages per block and the table at page 10, index page 11 stays 11. Index page 3
    // becomes 67, which is page 3 of the next block.
    return code.bExtCodeIndexPage + (code.bExtCodeIndexPage > code.bCfgTblPage ? 0 : pagesPerBlock);
}

}  // namespace

SystemPlaces SystemPlaces::of(schema::UsbDevice* device, CfgVariant variant, const CodeCtrl& code,
                              uint8_t buildOffset, int pagesPerBlock, int startSector)
{
    // at divides by this value, so it must be positive.
    TESSOR_ASSERT(pagesPerBlock > 0);
    SystemPlaces p;
    p.m_device = device;
    p.m_tableBlock = code.wCfgTblBlkAddr;
    p.m_pagesPerBlock = pagesPerBlock;
    p.m_startSector = startSector;
    p.table = p.at(0, code.bCfgTblPage);
    if (ChipSetCapabilities::of(variant).codeIndex) {
        p.codeIndex = p.at(0, codeIndexPage(code, pagesPerBlock));
    } else {
        const int unused = CodeCtrlLayout::unusedCodePage(variant);
        for (const uint16_t page : code.wExtCodePage) {
            // The code skips page 0, any page at or before the table's page, and the variant's
            // unused-page value.
            if (page > 0 && page > code.bCfgTblPage && page != unused) {
                p.code.push_back(p.at(0, page));
            }
        }
    }
    p.flag = p.at(0, code.bFlagTblPage);
    // With the table at page 60, an offset of 8 and 64 pages per block, the sum is 68. That is
    // page 4 of the following block.
    p.build = p.at(code.bCfgTblPage, buildOffset);
    // The block list ends at the first 0xFFFF entry or after kPageTblBlocks entries.
    for (int k = 0; k < CodeCtrl::kPageTblBlocks && code.wPageTblBlkAddr[k] != 0xFFFF; ++k) {
        p.pageBitmapBlocks.push_back(code.wPageTblBlkAddr[k]);
    }
    return p;
}

void SystemPlaces::takeCodeIndex(const unsigned char* index)
{
    // The index's entries replace any code pages taken from the record.
    code.clear();
    for (const int page : ExternalCodeIndex::entriesOf(index)) {
        code.push_back(at(0, page));
    }
}

std::vector<SystemPlaces::Address> SystemPlaces::allPages() const
{
    // codeIndex stays empty for variants without an index, yet it is still listed here.
    std::vector<Address> pages = {table, codeIndex, flag, build};
    pages.insert(pages.end(), code.begin(), code.end());
    const std::vector<Address> run = runPages();
    pages.insert(pages.end(), run.begin(), run.end());
    return pages;
}

SystemPlaces::Address SystemPlaces::codePages(schema::UsbDevice* device) const
{
    // A container address at chip 0, block 0, page 0 holds each code page as a child.
    Address pages(new schema::BaseAddress(device, 0, 0, 0));
    for (const Address& page : code) {
        pages->addData(Sptr<schema::BaseData>(page));
    }
    return pages;
}

bool SystemPlaces::keepsPageBitmap(const CodeCtrl& code)
{
    // A page bitmap is kept only when bit 0 of blockModeFlags is clear and a first page-table
    // block is listed.
    return (code.blockModeFlags & 1) == 0 && code.wPageTblBlkAddr[0] != 0xFFFF;
}

std::vector<SystemPlaces::Address> SystemPlaces::runBetween(schema::UsbDevice* device, const Address& table,
                                                            const Address& build)
{
    std::vector<Address> pages;
    Sptr<schema::DiskInfo> disk = device != nullptr ? device->getDiskInfo() : Sptr<schema::DiskInfo>();
    // A missing device, disk information or address, or a zero page count, gives an empty run.
    if (!disk || disk->getPagesPerBlock() <= 0 || !table || !build) {
        return pages;
    }
    const int ppb = disk->getPagesPerBlock();
    const auto linear = [&](const BaseAddress& a) {
        // The linear page is (chip × blocksPerChip + block) × ppb + page.
        return (int64_t{a.getChipNo()} * disk->getBlocksPerChip() + a.getBlockNo()) * ppb + a.getPageNo();
    };
    // The run holds at most 256 pages, counting from the table. A build page before the table
    // gives an empty run.
    const int64_t last = std::min(linear(*build), linear(*table) + 0xFF);
    for (int64_t n = linear(*table); n <= last; ++n) {
        // Each page keeps the table's sector number.
        pages.push_back(Address(new BaseAddress(device, static_cast<int>(n / ppb), static_cast<int>(n % ppb),
                                                table->getSectorNo())));
    }
    return pages;
}

std::string SystemPlaces::nameOf(const BaseAddress& page)
{
    // Chip 0 is left out, which gives "block 12 page 3". Other chips give "chip 1 block 12 page
    // 3".
    return (page.getChipNo() != 0 ? "chip " + std::to_string(page.getChipNo()) + " " : std::string()) + "block " +
           std::to_string(page.getBlockNo()) + " page " + std::to_string(page.getPageNo());
}

SystemPlaces::Address SystemPlaces::at(int base, int offset) const
{
    const int n = base + offset;
    // With the table block at 40 and 64 pages per block, n = 70 gives block 41, page 6.
    return Address(new BaseAddress(m_device, m_tableBlock + n / m_pagesPerBlock, n % m_pagesPerBlock, m_startSector));
}

}  // namespace Tessor::usb
