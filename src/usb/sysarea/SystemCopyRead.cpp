/*
 * Reads one copy of the system area when it is constructed, in this order: the code pages (after
 * the external-code index, where there is one), the flag table with the page bitmap, the build
 * information, and then the unlisted pages of the run, which hold the photo-frame code. A piece
 * that cannot be read is named in m_missing through note(), and that piece's read stops there. The
 * other pieces are still read, except the run, which is read only when nothing is missing. The
 * order matters because the shared places object is filled in as reading goes: the index gives the
 * code pages, and the page bitmap gives its own pages. readRun then needs both of these to tell
 * which pages are already listed or unusable.
 */
#include "usb/sysarea/SystemCopyRead.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/BuildInfoSector.h"
#include "usb/cfg/CodeData.h"
#include "usb/cfg/CodeFactory.h"
#include "usb/sysarea/ErasedSector.h"

namespace Tessor::usb {

using schema::BaseAddress;

namespace {

using PageKey = std::tuple<int, int, int>;

// A page's chip, block and page number, without its sector, so the set below compares positions
// only.
PageKey keyOf(const BaseAddress& a) { return {a.getChipNo(), a.getBlockNo(), a.getPageNo()}; }

bool usable(const std::vector<unsigned char>& bitmap, int64_t page)
{
    // A clear bit marks a usable page, and a page outside the bitmap counts as unusable. Example:
    // page 13 is bit 5 of byte 1.
    return page >= 0 && static_cast<size_t>(page / 8) < bitmap.size() && (bitmap[size_t(page / 8)] >> (page % 8) & 1) == 0;
}

// The first byte the factory leaves zero and the sector does not: the
// password's padding after its end and every byte past the record.
std::optional<size_t> strayByteOfBuild(const std::vector<unsigned char>& build)
{
    constexpr size_t password = offsetof(BuildInfoSector, password);
    constexpr size_t length = sizeof(BuildInfoSector::password);
    // The password ends at its first zero, or at the end of its field when it has none. From there
    // to the end of the sector, every byte must be zero.
    const auto end = std::find(build.begin() + password, build.begin() + password + length, 0);
    const auto stray = std::find_if(end, build.end(), [](unsigned char b) { return b != 0; });
    return stray == build.end() ? std::nullopt : std::optional<size_t>(size_t(stray - build.begin()));
}

}  // namespace

SystemCopyRead::SystemCopyRead(const BootedFlash& flash, CfgVariant variant, const CodeCtrl& code,
                               uint8_t buildOffset, int startSector, Bytes table)
    : m_flash(flash),
      m_code(code),
      m_places(AllocatAddress::placesOf(flash.device(), variant, code, buildOffset,
                                        flash.geometry()->getPagesPerBlock(), startSector)),
      m_table(std::move(table))
{
    readCodePages();
    readFlagTable();
    readBuild();
    // Finding the photo-frame pages depends on complete places and a readable page bitmap, so it
    // is skipped once anything is missing.
    if (m_missing.empty()) {
        readRun();
    }
}

void SystemCopyRead::note(const std::string& part)
{
    // Each part is appended after "; ", except the first, which has no separator.
    m_missing += (m_missing.empty() ? "" : "; ") + part;
}

int SystemCopyRead::sectorsPerPage() const
{
    const int set0 = m_code.bSetSectorsPerPage[0];
    // Uses block set 0's sectors per page from the code-control record, and the flash geometry's
    // value when the record gives 0.
    return set0 > 0 ? set0 : m_flash.geometry()->getSectorsPerPage();
}

int SystemCopyRead::readPages(const std::vector<Sptr<BaseAddress>>& pages, Bytes& out, Sptr<BaseAddress>& bad) const
{
    const int spp = sectorsPerPage();
    int erased = 0;
    for (const Sptr<BaseAddress>& page : pages) {
        Bytes data = m_flash.read(page, spp);
        // Only the first sector of each page is tested for erasure. A failed page is replaced with
        // 0xFF so that each page still takes the same number of bytes in `out`. Only the first bad
        // page is kept in `bad`.
        if (data.empty() || isErasedSector(data.data())) {
            bad = bad ? bad : page;
            ++erased;
            data.assign(size_t(spp) * SECTOR_BYTES, 0xFF);
        }
        out.insert(out.end(), data.begin(), data.end());
    }
    return erased;
}

void SystemCopyRead::readCodePages()
{
    // Only copies whose table gives an index address have one. Its sector lists the code pages,
    // and takeCodeIndex adds them to the places before they are fetched below.
    if (Sptr<BaseAddress> at = m_places->getExternalCodeIndexAddress()) {
        m_codeIndex = m_flash.read(at, 1);
        if (m_codeIndex.empty()) {
            note("the external-code index at " + AllocatAddress::nameOf(*at) + " cannot be read");
            return;
        }
        m_places->takeCodeIndex(m_codeIndex.data(), m_flash.geometry()->getPagesPerBlock());
    }
    const std::vector<Sptr<BaseAddress>> pages = AllocatAddress::pagesOf(m_places->getExternalCodeAddress());
    if (pages.empty()) {
        note(m_places->getExternalCodeIndexAddress() ? "the external-code index lists no code page"
                                                      : "the table lists no code page");
        return;
    }
    // The page layout is checked before any code page is read, so a mismatched record never
    // produces misaligned code bytes.
    if (const std::string misfit = setSectorsMisfit(*pages.front()); !misfit.empty()) {
        note(misfit);
        return;
    }
    Sptr<BaseAddress> first;
    // Seals are checked only when every code page was programmed, because a page filled with 0xFF
    // would fail its seal anyway.
    if (const int erased = readPages(pages, m_codeBytes, first); erased > 0) {
        note(std::to_string(erased) + " of its " + std::to_string(pages.size()) +
             " code pages are erased or unreadable, the first at " + AllocatAddress::nameOf(*first));
    } else if (const std::string unsealed = unsealedPiece(m_codeBytes, pages, CodeFactory::sectorsPerPiece(), "code");
               !unsealed.empty()) {
        note(unsealed);
    }
}

// A piece of k sectors takes ceil(k / s) pages of s sectors, filling them
// in turn; the firmware refuses one whose seal does not hold.
std::string SystemCopyRead::unsealedPiece(const Bytes& bytes, const std::vector<Sptr<BaseAddress>>& pages,
                                          int pieceSectors, const std::string& what) const
{
    const int spp = sectorsPerPage();
    if (!CodeData::isSealing() || spp <= 0 || pieceSectors <= 0) {
        return "";
    }
    // Each piece takes ceil(pieceSectors / spp) pages. Example: with 5-sector pieces and 4 sectors
    // a page, a piece is 2 pages, taking 4 sectors from the first page and 1 from the second; the
    // last 3 sectors are skipped. Only pieces whose pages and bytes are all present are checked.
    const size_t stride = size_t(ceilDivide(pieceSectors, spp));
    const size_t pageBytes = size_t(spp) * SECTOR_BYTES;
    for (size_t k = 0; (k + 1) * stride <= pages.size() && (k + 1) * stride * pageBytes <= bytes.size(); ++k) {
        Bytes piece;
        for (size_t i = 0; i < stride; ++i) {
            const size_t count = size_t(std::min(spp, pieceSectors - int(i) * spp)) * SECTOR_BYTES;
            const auto from = bytes.begin() + std::ptrdiff_t((k * stride + i) * pageBytes);
            piece.insert(piece.end(), from, from + std::ptrdiff_t(count));
        }
        if (!CodeData::holdsSeal(piece.data(), int(piece.size()))) {
            return "piece " + std::to_string(k) + " of its " + what + ", from " +
                   AllocatAddress::nameOf(*pages[k * stride]) + ", does not end in the word it is sealed with";
        }
    }
    return "";
}

// Block set 0 uses sectors of the flash's pages, and no sector of the first
// code page but those holds data (a piece shorter than its pages leaves
// some of them erased).
std::string SystemCopyRead::setSectorsMisfit(const BaseAddress& code) const
{
    const int sectors = m_flash.geometry()->getSectorsPerPage();
    const int start = code.getSectorNo();
    const int used = sectorsPerPage();
    const std::string gives = "its code-control record gives block set 0 " + std::to_string(used) +
                              " sectors a page from sector " + std::to_string(start);
    // Example: 4 sectors a page, code from sector 2 with 4 used, gives 2 + 4 > 4, a misfit.
    if (start + used > sectors) {
        return gives + ", where the flash's pages hold " + std::to_string(sectors);
    }
    // Reads the whole flash page from sector 0, so sectors outside the used range can be checked
    // to be erased. An empty read skips the loop and reports no misfit.
    const Bytes page = m_flash.read(m_flash.linearOf(code), 0, sectors);
    for (int s = 0; s < sectors && !page.empty(); ++s) {
        if ((s < start || s >= start + used) && !isErasedSector(page.data() + size_t(s) * SECTOR_BYTES)) {
            return gives + ", where its first code page at " + AllocatAddress::nameOf(code) + " holds data in sector " +
                   std::to_string(s);
        }
    }
    return "";
}

void SystemCopyRead::readFlagTable()
{
    const int blocks = m_flash.geometry()->getTotalBlocks();
    for (const int block : m_places->pageBitmapBlocks()) {
        // A block past the end of the flash stops the read before the flag table is fetched.
        if (block >= blocks) {
            note("its code-control record names block " + std::to_string(block) +
                 " for its page bitmap, which the flash does not have");
            return;
        }
    }
    const Sptr<BaseAddress> flag = m_places->getFlagTableAddress();
    // Read even when no page bitmap is kept, so that it is available to later comparisons.
    m_flagTable = m_flash.read(flag, 1);
    // A table that keeps no page bitmap leaves its flag table unused.
    if ((m_code.blockModeFlags & 1) != 0 || m_places->pageBitmapBlocks().empty()) {
        return;
    }
    if (m_flagTable.empty()) {
        note("the flag table at " + AllocatAddress::nameOf(*flag) + " cannot be read");
    } else if (isErasedSector(m_flagTable.data())) {
        note("the flag table at " + AllocatAddress::nameOf(*flag) + " is erased");
    } else {
        readPageBitmap();
    }
}

// The page bitmap lies on the usable pages of its blocks, which the flag
// table gives: the bitmap's own bits of those blocks. A stretch of it may
// read all 0xFF as it should, every page it covers unusable; one erased
// where it should mark pages usable shows in the blocks the index tables
// list, and against the other copies.
void SystemCopyRead::readPageBitmap()
{
    const Sptr<schema::DiskInfo>& disk = m_flash.geometry();
    const int ppb = disk->getPagesPerBlock();
    const int64_t length = ceilDivide(int64_t{disk->getTotalBlocks()} * ppb, 8);
    const int64_t needed = ceilDivide(length, int64_t{SECTOR_BYTES});
    // Uses the record's flag bytes per block when that value is positive; otherwise it uses one
    // bit per page, rounded up to whole bytes.
    const int perBlock = m_code.bFlagLenPerBlk > 0 ? m_code.bFlagLenPerBlk : ceilDivide(ppb, 8);
    const int spp = sectorsPerPage();
    const int start = m_places->getCfgTableAddress()->getSectorNo();
    const std::vector<int> blocks = m_places->pageBitmapBlocks();
    std::vector<Sptr<BaseAddress>> pages;
    int64_t read = 0;
    // Block k's flag bits start at byte k * perBlock of the one flag sector, and blocks whose bits
    // would pass the end of that sector are not used. Each usable page adds up to spp sectors
    // until `needed` is reached. Example: with needed 5 and spp 4, the first page gives 4 sectors
    // and the second gives 1.
    for (size_t k = 0; k < blocks.size() && read < needed && (k + 1) * size_t(perBlock) <= size_t(SECTOR_BYTES); ++k) {
        const unsigned char* bits = m_flagTable.data() + k * size_t(perBlock);
        for (int p = 0; p < ppb && p / 8 < perBlock && read < needed; ++p) {
            if ((bits[p / 8] >> (p % 8) & 1) != 0) {
                continue;
            }
            const int n = static_cast<int>(std::min<int64_t>(spp, needed - read));
            // Bitmap pages start at the same sector as the copy's table.
            pages.push_back(m_flash.pageAt(int64_t{blocks[k]} * ppb + p, start));
            const Bytes data = m_flash.read(pages.back(), n);
            if (data.empty()) {
                note("the page bitmap in block " + std::to_string(blocks[k]) + " cannot be read");
                m_pageBitmap.clear();
                return;
            }
            m_pageBitmap.insert(m_pageBitmap.end(), data.begin(), data.end());
            read += n;
        }
    }
    // A partial bitmap is discarded, so pageBitmap() is either whole or empty.
    if (read < needed) {
        note("the page bitmap's blocks hold " + std::to_string(read) + " of its " + std::to_string(needed) +
             " sectors");
        m_pageBitmap.clear();
        return;
    }
    // The last sector is cut to the bitmap's exact byte length, and the pages read are recorded as
    // the bitmap's place.
    m_pageBitmap.resize(size_t(length));
    m_places->setPageBitmapAddress(AllocatAddress::containerOf(m_flash.device(), pages));
}

void SystemCopyRead::readBuild()
{
    const Sptr<BaseAddress> build = m_places->getBuildInfoAddress();
    m_build = m_flash.read(build, 1);
    if (m_build.empty()) {
        note("the build information at " + AllocatAddress::nameOf(*build) + " cannot be read");
    } else if (isErasedSector(m_build.data())) {
        note("the build information at " + AllocatAddress::nameOf(*build) + " is erased");
    } else if (const std::optional<size_t> at = strayByteOfBuild(m_build)) {
        note("the build information at " + AllocatAddress::nameOf(*build) + " holds byte " + std::to_string(*at) +
             " where its record leaves zeros");
    }
}

// Every page of the run between the table and the build information that
// no field lists holds the photo-frame code behind the external code. With a
// page bitmap, each usable one must be programmed; without one, an erased
// page may be one the factory passed over, and only the copies' agreement
// tells.
void SystemCopyRead::readRun()
{
    std::set<PageKey> listed;
    for (const Sptr<BaseAddress>& page : m_places->allPages()) {
        listed.insert(keyOf(*page));
    }
    const std::vector<Sptr<BaseAddress>> run = m_places->runPages();
    std::vector<Sptr<BaseAddress>> dpf;
    // Skips the first and last pages of the run, along with every page some field lists and every
    // page the bitmap marks unusable.
    for (size_t i = 1; i + 1 < run.size(); ++i) {
        if (listed.count(keyOf(*run[i])) != 0 ||
            (!m_pageBitmap.empty() && !usable(m_pageBitmap, m_flash.linearOf(*run[i])))) {
            continue;
        }
        const Bytes data = m_flash.read(run[i], 1);
        if (data.empty() || isErasedSector(data.data())) {
            // With a bitmap, every usable page must be programmed, so the read stops without
            // recording any photo-frame place. Without a bitmap, the erased page is just passed
            // over.
            if (!m_pageBitmap.empty()) {
                note("the system page at " + AllocatAddress::nameOf(*run[i]) +
                     ", between its table and its build information, is erased or unreadable");
                return;
            }
            continue;
        }
        dpf.push_back(run[i]);
    }
    // The photo-frame place holds only the programmed pages, in run order, and may be empty.
    m_places->setDpfCodeAddress(AllocatAddress::containerOf(m_flash.device(), dpf));
    Sptr<BaseAddress> bad;
    (void)readPages(dpf, m_dpfBytes, bad);  // each read programmed above
    // Photo-frame pieces are checked in fixed DPF_SECTORS_PER_PIECE sizes, laid out across pages
    // just like the code.
    if (const std::string unsealed =
            unsealedPiece(m_dpfBytes, dpf, CodeFactory::DPF_SECTORS_PER_PIECE, "photo-frame code");
        !unsealed.empty()) {
        note(unsealed);
    }
}

}  // namespace Tessor::usb
