/*
 * Checks each block set's index tables against the tables the factory lays out from the set's own
 * blocks. The constructor derives the geometry, maps system blocks to set-block numbers, then
 * reads sets in order, stopping at the first fault. readSet takes the first block whose table tree
 * passes setFault, which gathers every block the tables name, checks each with namedFault,
 * rebuilds the tables with IndexTableLayout and compares place and bytes, then has pagesFault
 * check page counts. tablePage maps a set block to its first usable page throughout.
 */
#include "usb/sysarea/IndexTablesRead.h"

#include <algorithm>
#include <optional>

#include "core/ByteOrder.h"
#include "schema/data/DiskInfo.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cmd/IndexTable.h"
#include "usb/cmd/IndexTableLayout.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/sysarea/ErasedSector.h"

namespace Tessor::usb {

using schema::BaseAddress;

namespace {

using Bytes = std::vector<unsigned char>;

// Offset of the first unequal byte, or none when all `size` bytes match; for a = {1,2,3} and b =
// {1,9,3} it gives 1.
std::optional<size_t> firstDifference(const unsigned char* a, const unsigned char* b, size_t size)
{
    const auto differs = std::mismatch(a, a + size, b);
    return differs.first == a + size ? std::nullopt : std::optional<size_t>(size_t(differs.first - a));
}

}  // namespace

IndexTablesRead::IndexTablesRead(const BootedFlash& flash, const CodeCtrl& code, const FlashCtrl& record,
                                 const std::vector<unsigned char>& pageBitmap, int level1Header,
                                 const std::map<int64_t, std::string>& systemBlocks)
    : m_flash(flash), m_code(code), m_pageBitmap(pageBitmap), m_header(level1Header)
{
    // Block mode over several planes, interleaves or chips numbers the sets'
    // blocks in multi-plane blocks of every unit, whose tables lie on their
    // first plane of the first unit; the table counts them.
    if (BootedFlash::groupsRawAddresses(record, code)) {
        // Set blocks then count multi-plane blocks, so flash block numbers are divided by this
        // plane count in setBlockOf and tablePage.
        m_planes = record.MaxPlanes + 1;
    }
    m_setBlocks = code.wTotalBlocks;
    m_blockMode = (code.blockModeFlags & 1) != 0;
    // The level-1 table counts among the duplicated pages only with a header of 6, outside block
    // mode, on one plane, one interleave and one chip.
    m_level1Duplicated = level1Header == 6 && !m_blockMode &&
                         (record.MaxPlanes + 1) * (record.MaxInterleaves + 1) * (record.MaxChips + 1) == 1;
    for (const auto& [flashBlock, what] : systemBlocks) {
        // Keyed by set-block number so namedFault can look up the blocks the tables name directly.
        m_systemBlocks.emplace(setBlockOf(flashBlock), what);
    }
    // Sets with no data blocks are skipped; the loop ends at the first fault, which stays in
    // m_fault.
    for (int set = 0; set < code.bBlockSetNum && set < CodeCtrl::kBlockSets && m_fault.empty(); ++set) {
        if (code.wSetBlocks[set] > 0) {
            readSet(set);
        }
    }
}

int IndexTablesRead::setBlockOf(int64_t flashBlock) const
{
    // Each unit holds a run of the flash's blocks, its planes' side by side.
    const int64_t perUnit = int64_t{m_setBlocks} * m_planes;
    // Example: 1000 set blocks over 2 planes give 2000 flash blocks a unit; flash block 2503 is
    // 503 into its unit, so set block 251.
    return static_cast<int>(flashBlock % perUnit / m_planes);
}

Sptr<BaseAddress> IndexTablesRead::tablePage(int block, int sector) const
{
    const int ppb = m_flash.geometry()->getPagesPerBlock();
    const int64_t flashBlock = int64_t{block} * m_planes;
    int page = 0;
    // A set bit marks a page unusable: the first page with a clear bit, or past the bitmap's end,
    // holds the table. Example: 64 pages a block, one plane, set block 3 starts at bit 192, byte
    // 24 bit 0.
    if (!m_pageBitmap.empty()) {
        const int64_t first = flashBlock * ppb;
        while (page < ppb && static_cast<size_t>((first + page) / 8) < m_pageBitmap.size() &&
               (m_pageBitmap[size_t((first + page) / 8)] >> ((first + page) % 8) & 1) != 0) {
            ++page;
        }
    }
    // Null when every page of the block is marked, which namedFault reports as a lost block.
    return page < ppb ? m_flash.pageAt(flashBlock * ppb + page, sector) : Sptr<BaseAddress>();
}

// A level-1 table left by an earlier run of another layout may lie lower
// than the set's own: the set's tables are the first that hold together.
void IndexTablesRead::readSet(int set)
{
    const int sector = m_code.bSetStartSector[set];
    std::string first;
    for (int block = 0; block < m_setBlocks; ++block) {
        const Sptr<BaseAddress> at = tablePage(block, sector);
        const Bytes t = at ? m_flash.read(at, 1) : Bytes();
        if (t.empty() || fieldAt<Le32>(t.data() + IndexTable::MAGIC_OFFSET) != IndexTable::MAGIC ||
            t[IndexTable::SET_NO_OFFSET] != set) {
            continue;
        }
        SetTables tables;
        const std::string fault = setFault(set, block, at, t, tables);
        if (fault.empty()) {
            m_tables.push_back(tables);
            return;
        }
        // Only the first candidate's fault is kept, naming the lowest block that looked like this
        // set's table.
        first = first.empty() ? fault : first;
    }
    m_fault = first.empty() ? "no level-1 index table of block set " + std::to_string(set) + " is on the flash" : first;
}

std::string IndexTablesRead::setFault(int set, int block, const Sptr<BaseAddress>& at, const Bytes& t,
                                      SetTables& tables) const
{
    const int sector = m_code.bSetStartSector[set];
    const std::string level1 =
        "the level-1 index table of block set " + std::to_string(set) + " at " + AllocatAddress::nameOf(*at);
    const auto level2Name = [&](const BaseAddress& page) {
        return "the level-2 index table of block set " + std::to_string(set) + " at " + AllocatAddress::nameOf(page);
    };
    // Every block the tables name, in the order they name them.
    std::vector<Named> named{{block, level1, -1}};
    // After the header and records come the reserved blocks as two-byte big-endian numbers, then
    // the level-2 list.
    const int reserved = m_header + IndexTable::RECORD_COUNT * IndexTable::RECORD_SIZE;
    const int level2List = reserved + 2 * IndexTable::RESERVED_BLOCKS;
    for (int i = 0; i < IndexTable::RESERVED_BLOCKS; ++i) {
        named.push_back({fieldAt<Be16>(t.data() + reserved + 2 * i), level1, reserved + 2 * i});
    }
    std::vector<Bytes> level2Tables;
    size_t listed = 0;
    tables.pages.push_back(at);
    // t[1] gives the level-2 count; the bound keeps each two-byte entry before the set number's
    // byte.
    for (int i = 0; i < t[1] && level2List + 2 * i + 1 < IndexTable::SET_NO_OFFSET; ++i) {
        const int level2 = fieldAt<Be16>(t.data() + level2List + 2 * i);
        const Sptr<BaseAddress> page = level2 < m_setBlocks ? tablePage(level2, sector) : Sptr<BaseAddress>();
        Bytes table = page ? m_flash.read(page, 1) : Bytes();
        if (table.empty() || isErasedSector(table.data())) {
            return level1 + " names a level-2 table in block " + std::to_string(level2) + ", which is not on the flash";
        }
        named.push_back({level2, level1, level2List + 2 * i});
        for (int e = 0; e < IndexTable::ENTRIES_PER_TABLE && fieldAt<Be16>(table.data() + 2 * e) != 0; ++e) {
            named.push_back({fieldAt<Be16>(table.data() + 2 * e), level2Name(*page), 2 * e});
            ++listed;
        }
        tables.pages.push_back(page);
        level2Tables.push_back(std::move(table));
    }
    // Example: level-2 entries totalling 120 against wSetBlocks 118 fail here, before any block is
    // checked.
    if (listed != m_code.wSetBlocks[set]) {
        return level1 + " and its level-2 tables list " + std::to_string(listed) +
               " data blocks, the configuration table " + std::to_string(m_code.wSetBlocks[set]);
    }
    std::vector<bool> seen(size_t(m_setBlocks), false);
    // Marking follows the check, so a block named twice fails on its second mention.
    for (const Named& n : named) {
        if (std::string fault = namedFault(n, seen); !fault.empty()) {
            return fault;
        }
        seen[size_t(n.block)] = true;
    }
    // The set's blocks in its order, as the factory took them.
    std::vector<int> blocks;
    for (int b = 0; b < m_setBlocks; ++b) {
        if (seen[size_t(b)]) {
            blocks.push_back(b);
        }
    }
    const std::optional<std::vector<IndexTableLayout::Table>> laid = IndexTableLayout::layOut(
        blocks, static_cast<unsigned char>(set), {m_header == 8, m_blockMode}, [this](int b) -> std::optional<int> {
            // The layout gets each block's first usable page at sector 0, or none when all its
            // pages are marked.
            const Sptr<BaseAddress> page = tablePage(b, 0);
            return page ? std::optional<int>(page->getPageNo()) : std::nullopt;
        });
    if (!laid || laid->size() != tables.pages.size()) {
        return level1 + " and its level-2 tables name " + std::to_string(blocks.size()) +
               " blocks, over which the factory lays out other tables";
    }
    for (size_t i = 0; i < laid->size(); ++i) {
        const IndexTableLayout::Table& expected = (*laid)[i];
        const BaseAddress& page = *tables.pages[i];
        const std::string name = i == 0 ? level1 : level2Name(page);
        const Sptr<BaseAddress> own = tablePage(expected.block, sector);
        // Each table must lie at the page the layout gives its block, compared by linear address.
        if (!own || m_flash.linearOf(*own) != m_flash.linearOf(page)) {
            return name + " lies where the set's blocks lay out no table";
        }
        const unsigned char* bytes = i == 0 ? t.data() : level2Tables[i - 1].data();
        if (const std::optional<size_t> differs = firstDifference(bytes, expected.bytes.data(), expected.bytes.size())) {
            return name + " differs in byte " + std::to_string(*differs) + " from the table the set's blocks lay out";
        }
    }
    if (std::string fault = pagesFault(set, blocks); !fault.empty()) {
        return fault;
    }
    // Level-2 pages always count as duplicated; the level-1 page only when m_level1Duplicated
    // holds.
    tables.duplicated.assign(tables.pages.begin() + (m_level1Duplicated ? 0 : 1), tables.pages.end());
    return "";
}

// The factory marks usable in the page bitmap as many pages of each block
// of a set as the set gives its blocks; block mode keeps no bits per page.
std::string IndexTablesRead::pagesFault(int set, const std::vector<int>& blocks) const
{
    // Checked only with a bitmap, outside block mode and on one plane.
    if (m_pageBitmap.empty() || m_blockMode || m_planes != 1) {
        return "";
    }
    const int ppb = m_flash.geometry()->getPagesPerBlock();
    for (const int block : blocks) {
        const int64_t usable = PageBitmap::usablePages(m_pageBitmap, block, ppb);
        if (usable != m_code.wSetPages[set]) {
            return "the configuration table gives the blocks of block set " + std::to_string(set) + " " +
                   std::to_string(m_code.wSetPages[set]) + " pages each, where the page bitmap leaves block " +
                   std::to_string(block) + " " + std::to_string(usable);
        }
    }
    return "";
}

std::string IndexTablesRead::namedFault(const Named& named, const std::vector<bool>& seen) const
{
    // A byte of -1 marks the level-1 table's own block, reported as where it lies.
    const std::string names =
        named.table + " names block " + std::to_string(named.block) +
        (named.byte >= 0 ? " in byte " + std::to_string(named.byte) : std::string(", where it lies"));
    // The range check comes first so the seen and bitmap look-ups below stay within the set's
    // blocks.
    if (named.block >= m_setBlocks) {
        return names + ", which the flash does not have";
    }
    if (seen[size_t(named.block)]) {
        return names + ", which the set's tables name before";
    }
    if (const auto system = m_systemBlocks.find(named.block); system != m_systemBlocks.end()) {
        return names + ", which holds " + system->second;
    }
    // A stretch of the page bitmap read back erased marks the pages it
    // covers unusable: the set's blocks among them would be lost.
    if (!m_pageBitmap.empty() && !tablePage(named.block, 0)) {
        return names + ", all of whose pages the page bitmap marks unusable";
    }
    return "";
}

}  // namespace Tessor::usb
