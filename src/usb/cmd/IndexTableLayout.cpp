/*
 * Computes a block set's index tables without touching the device. level2Count and dataCount split
 * the blocks into 24 reserved, one level-2 block for each started 256 past them, one level-1
 * block, and data blocks. layOut puts level-2 tables after the reserved blocks and fills them with
 * data block numbers. It then places the level-1 table in the next block with a free page and
 * writes its lists, set number and magic. A missing page or an oversize level-1 table gives no
 * tables.
 */
#include "usb/cmd/IndexTableLayout.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "core/CeilDivide.h"
#include "schema/base/Log.h"
#include "usb/cmd/IndexTable.h"

namespace Tessor::usb {

namespace {

// Writes the low 16 bits of value through Be16 at any byte offset.
void putBe16(unsigned char* at, int value)
{
    reinterpret_cast<Be16*>(at)->set(static_cast<uint16_t>(value));
}

// Whether the level-1 table's lists end before the set number.
bool level1Fits(int level2Count, const IndexTableLayout::Firmware& firmware)
{
    // Example: the new header without block mode has 6 + 170 + 48 = 224 fixed bytes and 3 per
    // level-2 table, so 94 tables fit before byte 507. The old header allows 140, block mode 87.
    const int header = firmware.oldHeader ? 8 : 6;
    int end = header + IndexTable::RECORD_COUNT * IndexTable::RECORD_SIZE + 2 * IndexTable::RESERVED_BLOCKS +
              2 * level2Count;
    if (!firmware.oldHeader) {
        end += level2Count;
        if (firmware.blockMode) {
            end += ceilDivide(2 * level2Count, 8);
        }
    }
    return end <= IndexTable::SET_NO_OFFSET;
}

}  // namespace

int IndexTableLayout::level2Count(int blocks)
{
    // Example: 300 blocks leave 276 spare, needing 2 level-2 tables; 24 or fewer blocks need none.
    const int spare = blocks - IndexTable::RESERVED_BLOCKS;
    return spare > 0 ? ceilDivide(spare, IndexTable::ENTRIES_PER_TABLE) : 0;
}

int IndexTableLayout::dataCount(int blocks)
{
    // The 1 is the level-1 table's block: 300 blocks give 273 data blocks.
    return blocks - IndexTable::RESERVED_BLOCKS - 1 - level2Count(blocks);
}

std::optional<std::vector<IndexTableLayout::Table>> IndexTableLayout::layOut(const std::vector<int>& blocks,
                                                                             unsigned char setNo,
                                                                             const Firmware& firmware,
                                                                             const FreePage& freePage)
{
    const int count = static_cast<int>(blocks.size());
    const int level2 = level2Count(count);
    if (dataCount(count) <= 0) {
        CPLOG(4, "There are no enough space exist for block set");
        return std::nullopt;
    }
    if (!level1Fits(level2, firmware)) {
        CPLOG(3, "%d level-2 index tables of block set %d do not fit into its level-1 table", level2, setNo);
        return std::nullopt;
    }
    // Slot 0 holds the level-1 table, filled last.
    std::vector<Table> tables(1);
    CPLOG(7, " before Level-2(zone) table, there are %d blocks", count);
    // Every counted table is made, a trailing one possibly empty, so the
    // level-1 table never names a block that holds no table.
    int e = level2 + IndexTable::RESERVED_BLOCKS + 1;
    // e starts one past the first candidate level-1 block: with 300 blocks, table 0 lists
    // blocks[27] to blocks[282] and table 1 the last 17. A block without a free page fails the
    // whole layout.
    for (int t = 0; t < level2; ++t) {
        const int at = IndexTable::RESERVED_BLOCKS + t;
        const std::optional<int> page = at < count ? freePage(blocks[size_t(at)]) : std::nullopt;
        if (!page) {
            CPLOG(3, "No page for level-2 index table %d of block set %d: the set gets no index tables", t, setNo);
            return std::nullopt;
        }
        Table& table = tables.emplace_back();
        table.block = blocks[size_t(at)];
        table.page = *page;
        for (int entry = 0; entry < IndexTable::ENTRIES_PER_TABLE; ++entry, ++e) {
            if (e >= count) {
                CPLOG(4, "Block No. %d out of range %d", e - t, count - t);
                break;
            }
            putBe16(table.bytes.data() + 2 * entry, blocks[size_t(e)]);
        }
        CPLOG(7, "Level-2 index table are allocated at block address %d", table.block);
    }
    // The level-1 table takes the first block past the level-2 tables' that
    // has a usable page.
    Table& level1 = tables.front();
    std::optional<int> page;
    for (int i = IndexTable::RESERVED_BLOCKS + level2; !page; ++i) {
        if (i >= count) {
            CPLOG(3, "No block of block set %d has a free page for its level-1 index table", setNo);
            return std::nullopt;
        }
        level1.block = blocks[size_t(i)];
        page = freePage(level1.block);
    }
    level1.page = *page;
    CPLOG(7, " Level-1 index table of BlockSet %d is allocated at block of %d", setNo, level1.block);
    unsigned char* t = level1.bytes.data();
    // Unwritten bytes, the 170 record bytes among them, stay 0xFF.
    std::memset(t, 0xFF, TABLE_SIZE);
    // Bytes 0 to 5: reserved count, level-2 count, reserved count again, record count, then two
    // zeros.
    t[0] = IndexTable::RESERVED_BLOCKS;
    t[1] = static_cast<unsigned char>(level2);
    t[2] = IndexTable::RESERVED_BLOCKS;
    t[3] = IndexTable::RECORD_COUNT;
    t[4] = 0;
    t[5] = 0;
    // The lists start at byte 176 with the new header and at 178 with the old.
    int at = (firmware.oldHeader ? 8 : 6) + IndexTable::RECORD_COUNT * IndexTable::RECORD_SIZE;
    for (int r = 0; r < IndexTable::RESERVED_BLOCKS; ++r, at += 2) {
        putBe16(t + at, blocks[size_t(r)]);
    }
    for (size_t n = 1; n < tables.size(); ++n, at += 2) {
        CPLOG(7, "Allocate %d level-2(zones) table at block %d ", static_cast<int>(n - 1), tables[n].block);
        putBe16(t + at, tables[n].block);
    }
    if (firmware.oldHeader) {
        // The old header keeps in bytes 6 and 7 the offset where the lists end.
        putBe16(t + 6, at);
    } else {
        std::memset(t + at, 0, static_cast<size_t>(level2));
        at += level2;
        if (firmware.blockMode) {
            // Two bits per level-2 table, all cleared; the unused bits of the last byte set.
            const int bits = 2 * level2;
            const int bytes = ceilDivide(bits, 8);
            std::memset(t + at, 0, static_cast<size_t>(bytes));
            // Example: 3 tables need 6 bits in one byte, which becomes 0xC0, its top 2 bits set.
            if (bits % 8 != 0) {
                t[at + bytes - 1] = static_cast<unsigned char>(0xFF << (bits % 8));
            }
        }
    }
    t[IndexTable::SET_NO_OFFSET] = setNo;
    // The magic goes at byte 508 through Le32.
    reinterpret_cast<Le32*>(t + IndexTable::MAGIC_OFFSET)->set(IndexTable::MAGIC);
    return tables;
}

}  // namespace Tessor::usb
