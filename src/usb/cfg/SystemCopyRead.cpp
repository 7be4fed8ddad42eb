/*
 * Reads one copy of the system area and records each piece that fails. The constructor reads the
 * code pages, the flag table and the build information in that order. The run check happens only
 * when none of them failed. Each failure is added to m_missing through note. readPageBitmap reads
 * the flag table that readFlagTable fetched just before. readCodePages may replace the copy's code
 * list with the entries from the external-code index, so copy() returns those places afterwards.
 */
#include "usb/cfg/SystemCopyRead.h"

#include <algorithm>
#include <utility>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/data/DiskInfo.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/ErasedSector.h"

namespace Tessor::usb {

namespace {

// A clear bit means usable. Page 10 is bit 2 of byte 1. Negative pages and pages past the bitmap
// count as unusable.
bool usable(const std::vector<unsigned char>& bitmap, int64_t page)
{
    return page >= 0 && static_cast<size_t>(page / 8) < bitmap.size() && (bitmap[size_t(page / 8)] >> (page % 8) & 1) == 0;
}

}  // namespace

SystemCopyRead::SystemCopyRead(const BootedFlash& flash, CfgVariant variant, SystemCopy copy, Bytes table)
    : m_flash(flash), m_copy(std::move(copy)), m_table(std::move(table))
{
    readCodePages(variant);
    readFlagTable();
    readBuild();
    // readRun also returns at once when the page bitmap is empty.
    if (m_missing.empty()) {
        readRun();
    }
}

void SystemCopyRead::note(const std::string& part)
{
    // Pieces are joined with "; ". The first piece has no separator.
    m_missing += (m_missing.empty() ? "" : "; ") + part;
}

int SystemCopyRead::sectorsPerPage() const
{
    // The sector count of set 0 in the code-control record wins. A count of 0 falls back to the
    // device geometry.
    const int set0 = m_copy.code.bSetSectorsPerPage[0];
    return set0 > 0 ? set0 : m_flash.geometry()->getSectorsPerPage();
}

void SystemCopyRead::readCodePages(CfgVariant variant)
{
    SystemPlaces& places = m_copy.places;
    if (ChipSetCapabilities::of(variant).codeIndex) {
        const Bytes index = m_flash.read(places.codeIndex, 1);
        if (index.empty()) {
            note("the external-code index at " + SystemPlaces::nameOf(*places.codeIndex) + " cannot be read");
            return;
        }
        places.takeCodeIndex(index.data());
    }
    if (places.code.empty()) {
        note(places.codeIndex ? "the external-code index lists no code page" : "the table lists no code page");
        return;
    }
    const int spp = sectorsPerPage();
    int erased = 0;
    SystemPlaces::Address first;
    for (const SystemPlaces::Address& page : places.code) {
        const Bytes data = m_flash.read(page, spp);
        // The data is still appended, so an unreadable page makes m_code shorter and an erased
        // page stays in it.
        if (data.empty() || isErasedSector(data.data())) {
            first = first ? first : page;
            ++erased;
        }
        m_code.insert(m_code.end(), data.begin(), data.end());
    }
    if (erased > 0) {
        note(std::to_string(erased) + " of its " + std::to_string(places.code.size()) +
             " code pages are erased or unreadable, the first at " + SystemPlaces::nameOf(*first));
    }
}

void SystemCopyRead::readFlagTable()
{
    const SystemPlaces::Address& flag = m_copy.places.flag;
    // The flag table is read before the check, so flagTable() holds it even when no page bitmap is
    // kept.
    m_flagTable = m_flash.read(flag, 1);
    // A table that keeps no page bitmap leaves its flag table unused.
    if (!SystemPlaces::keepsPageBitmap(m_copy.code)) {
        return;
    }
    if (m_flagTable.empty()) {
        note("the flag table at " + SystemPlaces::nameOf(*flag) + " cannot be read");
    } else if (isErasedSector(m_flagTable.data())) {
        note("the flag table at " + SystemPlaces::nameOf(*flag) + " is erased");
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
    // One bit per page over all blocks. For example, 1024 blocks of 64 pages give 65536 bits,
    // which is 8192 bytes.
    const int64_t length = ceilDivide(int64_t{disk->getTotalBlocks()} * ppb, 8);
    const int64_t needed = ceilDivide(length, int64_t{SECTOR_BYTES});
    // This is the width of one block's usable-page flags. Without a value in the record, it is one
    // bit per page rounded up: 64 pages give 8 bytes.
    const int perBlock = m_copy.code.bFlagLenPerBlk > 0 ? m_copy.code.bFlagLenPerBlk : ceilDivide(ppb, 8);
    const int spp = sectorsPerPage();
    const int start = m_copy.places.table->getSectorNo();
    const std::vector<int>& blocks = m_copy.places.pageBitmapBlocks;
    int64_t read = 0;
    // Block k's flags sit at byte k × perBlock of the single flag sector. The loop stops before a
    // block whose flags would run past that sector.
    for (size_t k = 0; k < blocks.size() && read < needed && (k + 1) * size_t(perBlock) <= size_t(SECTOR_BYTES); ++k) {
        const unsigned char* bits = m_flagTable.data() + k * size_t(perBlock);
        for (int p = 0; p < ppb && p / 8 < perBlock && read < needed; ++p) {
            if ((bits[p / 8] >> (p % 8) & 1) != 0) {
                continue;
            }
            // Each usable page gives up to spp sectors, starting at the table's sector number. The
            // last page reads only what is still needed.
            const int n = static_cast<int>(std::min<int64_t>(spp, needed - read));
            const Bytes data = m_flash.read(int64_t{blocks[k]} * ppb + p, start, n);
            if (data.empty()) {
                note("the page bitmap in block " + std::to_string(blocks[k]) + " cannot be read");
                // Clearing the bitmap leaves pageBitmap() empty, which also makes readRun skip its
                // check.
                m_pageBitmap.clear();
                return;
            }
            m_pageBitmap.insert(m_pageBitmap.end(), data.begin(), data.end());
            read += n;
        }
    }
    if (read < needed) {
        note("the page bitmap's blocks hold " + std::to_string(read) + " of its " + std::to_string(needed) +
             " sectors");
        m_pageBitmap.clear();
        return;
    }
    // The sector-rounded data is trimmed to the exact bitmap length in bytes.
    m_pageBitmap.resize(size_t(length));
}

void SystemCopyRead::readBuild()
{
    const SystemPlaces::Address& build = m_copy.places.build;
    m_build = m_flash.read(build, 1);
    if (m_build.empty()) {
        note("the build information at " + SystemPlaces::nameOf(*build) + " cannot be read");
    } else if (isErasedSector(m_build.data())) {
        note("the build information at " + SystemPlaces::nameOf(*build) + " is erased");
    }
}

// Every usable page between the table and the build information is a
// system page: code, photo-frame code (which the 6605's index does not
// list), the flag table and the 6605's index.
void SystemCopyRead::readRun()
{
    if (m_pageBitmap.empty()) {
        return;
    }
    const std::vector<SystemPlaces::Address> run = m_copy.places.runPages();
    // The first and last run pages are the table and the build information, which are checked
    // elsewhere.
    for (size_t i = 1; i + 1 < run.size(); ++i) {
        if (!usable(m_pageBitmap, m_flash.linearOf(*run[i]))) {
            continue;
        }
        const Bytes data = m_flash.read(run[i], 1);
        if (data.empty() || isErasedSector(data.data())) {
            note("the system page at " + SystemPlaces::nameOf(*run[i]) +
                 ", between its table and its build information, is erased or unreadable");
            // Only the first bad page is named.
            return;
        }
    }
}

}  // namespace Tessor::usb
