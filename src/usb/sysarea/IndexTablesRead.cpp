#include "usb/sysarea/IndexTablesRead.h"

#include <optional>

#include "core/ByteOrder.h"
#include "schema/data/DiskInfo.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cmd/IndexTable.h"
#include "usb/sysarea/ErasedSector.h"

namespace Tessor::usb {

using schema::BaseAddress;

IndexTablesRead::IndexTablesRead(const BootedFlash& flash, const CodeCtrl& code, const FlashCtrl& record,
                                 const std::vector<unsigned char>& pageBitmap, int level1Header)
    : m_flash(flash), m_code(code), m_pageBitmap(pageBitmap), m_header(level1Header)
{
    const int blocks = flash.geometry()->getTotalBlocks();
    // Block mode over several planes numbers the sets' blocks in multi-plane
    // blocks, whose tables lie on their first plane.
    m_planes = BootedFlash::groupsRawAddresses(record, code) ? record.MaxPlanes + 1 : 1;
    m_setBlocks = blocks / m_planes;
    m_level1Duplicated = level1Header == 6 && (code.blockModeFlags & 1) == 0 &&
                         (record.MaxPlanes + 1) * (record.MaxInterleaves + 1) * (record.MaxChips + 1) == 1;
    for (int set = 0; set < code.bBlockSetNum && set < CodeCtrl::kBlockSets && m_fault.empty(); ++set) {
        if (code.wSetBlocks[set] > 0) {
            readSet(set);
        }
    }
}

Sptr<BaseAddress> IndexTablesRead::tablePage(int block, int sector) const
{
    const int ppb = m_flash.geometry()->getPagesPerBlock();
    const int64_t flashBlock = int64_t{block} * m_planes;
    int page = 0;
    if (!m_pageBitmap.empty()) {
        const int64_t first = flashBlock * ppb;
        while (page < ppb && static_cast<size_t>((first + page) / 8) < m_pageBitmap.size() &&
               (m_pageBitmap[size_t((first + page) / 8)] >> ((first + page) % 8) & 1) != 0) {
            ++page;
        }
    }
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
        const std::vector<unsigned char> t = at ? m_flash.read(at, 1) : std::vector<unsigned char>();
        if (t.empty() || fieldAt<Le32>(t.data() + IndexTable::MAGIC_OFFSET) != IndexTable::MAGIC ||
            t[IndexTable::SET_NO_OFFSET] != set) {
            continue;
        }
        std::vector<Sptr<BaseAddress>> level2;
        const std::string fault = level1Fault(set, *at, t.data(), level2);
        if (fault.empty()) {
            SetTables& tables = m_tables.emplace_back();
            tables.pages.push_back(at);
            tables.pages.insert(tables.pages.end(), level2.begin(), level2.end());
            tables.duplicated.assign(tables.pages.begin() + (m_level1Duplicated ? 0 : 1), tables.pages.end());
            return;
        }
        first = first.empty() ? fault : first;
    }
    m_fault = first.empty() ? "no level-1 index table of block set " + std::to_string(set) + " is on the flash" : first;
}

std::string IndexTablesRead::level1Fault(int set, const BaseAddress& at, const unsigned char* t,
                                         std::vector<Sptr<BaseAddress>>& level2Pages) const
{
    const std::string level1 =
        "the level-1 index table of block set " + std::to_string(set) + " at " + AllocatAddress::nameOf(at);
    if (t[0] != IndexTable::RESERVED_BLOCKS || t[2] != IndexTable::RESERVED_BLOCKS ||
        t[3] != IndexTable::RECORD_COUNT || t[4] != 0 || t[5] != 0) {
        return level1 + " has another header than the factory writes";
    }
    const int reserved = m_header + IndexTable::RECORD_COUNT * IndexTable::RECORD_SIZE;
    const int level2 = reserved + 2 * IndexTable::RESERVED_BLOCKS;
    std::vector<int> named;
    for (int i = 0; i < IndexTable::RESERVED_BLOCKS; ++i) {
        named.push_back(fieldAt<Be16>(t + reserved + 2 * i));
    }
    size_t listed = 0;
    for (int i = 0; i < t[1]; ++i) {
        const int block = fieldAt<Be16>(t + level2 + 2 * i);
        const std::optional<std::vector<int>> data = level2Blocks(block, m_code.bSetStartSector[set]);
        if (!data) {
            return level1 + " names a level-2 table in block " + std::to_string(block) + ", which is not on the flash";
        }
        level2Pages.push_back(tablePage(block, m_code.bSetStartSector[set]));
        named.push_back(block);
        named.insert(named.end(), data->begin(), data->end());
        listed += data->size();
    }
    if (listed != m_code.wSetBlocks[set]) {
        return level1 + " and its level-2 tables list " + std::to_string(listed) +
               " data blocks, the configuration table " + std::to_string(m_code.wSetBlocks[set]);
    }
    // A stretch of the page bitmap read back erased marks the pages it
    // covers unusable: the set's blocks among them would be lost.
    for (const int block : named) {
        if (!m_pageBitmap.empty() && !tablePage(block, 0)) {
            return "the page bitmap marks every page of block " + std::to_string(block) + " unusable, which " +
                   level1 + " names";
        }
    }
    return "";
}

std::optional<std::vector<int>> IndexTablesRead::level2Blocks(int block, int sector) const
{
    const Sptr<BaseAddress> at = block < m_setBlocks ? tablePage(block, sector) : Sptr<BaseAddress>();
    const std::vector<unsigned char> t = at ? m_flash.read(at, 1) : std::vector<unsigned char>();
    if (t.empty() || isErasedSector(t.data())) {
        return std::nullopt;
    }
    std::vector<int> blocks;
    for (int i = 0; i < IndexTable::ENTRIES_PER_TABLE && fieldAt<Be16>(t.data() + 2 * i) != 0; ++i) {
        blocks.push_back(fieldAt<Be16>(t.data() + 2 * i));
    }
    return blocks;
}

}  // namespace Tessor::usb
