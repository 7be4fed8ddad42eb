/*
 * Finds the frame's photo-frame table and checks it, leaving a one-line fault or an empty string.
 * The constructor walks the blocks from 0 up, reading each block's first sector through read(),
 * and stops at the first one holding a table record. That table's photo state must be readable, be
 * a table naming its own sector, and repeat the table's head; the table's sector must be zero past
 * the record. Only then does tailFault check the tail, which needs no flash access. Only the first
 * table found is judged; later blocks are never read.
 */
#include "usb/sysarea/PhotoFrameTableRead.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/Sector.h"
#include "schema/data/DiskInfo.h"
#include "usb/dpf/DpfCmdPhotoState.h"
#include "usb/dpf/PhotoInfoRecord.h"

namespace Tessor::usb {

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the record from the start of the sector, so the sector must be at least as long as
// PhotoInfoRecord.
PhotoInfoRecord recordOf(const Bytes& sector)
{
    PhotoInfoRecord record;
    std::memcpy(&record, sector.data(), sizeof record);
    return record;
}

}  // namespace

PhotoFrameTableRead::PhotoFrameTableRead(const BootedFlash& flash) : m_flash(flash)
{
    const schema::DiskInfo& disk = *flash.geometry();
    const int64_t perBlock = disk.getSectorsPerBlock();
    const int64_t blocks = disk.getTotalBlocks();
    // Block b is judged by its first sector, b * perBlock: with 256 sectors a block, block 3 is
    // read at sector 768. An unreadable sector or a non-table record moves on to the next block.
    for (int64_t block = 0; block < blocks; ++block) {
        const int64_t at = block * perBlock;
        const std::optional<Bytes> table = read(at);
        if (!table || !recordOf(*table).isTable()) {
            continue;
        }
        const uint32_t stateAt = recordOf(*table).mapStateAddress.get();
        // The photo state lies in a later area and names itself: met first,
        // the table before it is gone.
        if (stateAt == at) {
            m_fault = "no photo-frame table lies before the photo state at block " + std::to_string(block);
            return;
        }
        const std::string named = "the photo-frame table at block " + std::to_string(block);
        // A photo-state address at or past the last sector is treated like an unreadable one, so
        // read() is never asked for a sector off the flash.
        const std::optional<Bytes> state = stateAt < blocks * perBlock ? read(stateAt) : std::nullopt;
        if (!state || !recordOf(*state).isTable() || recordOf(*state).mapStateAddress.get() != stateAt) {
            m_fault = named + " names sector " + std::to_string(stateAt) + " as its photo state, which holds none";
            return;
        }
        const auto head = table->begin() + DpfCmdPhotoState::TABLE_HEAD;
        // Only the first TABLE_HEAD bytes are compared; the reported byte is the offset of the
        // first mismatch from the sector's start.
        const auto differs = std::mismatch(table->begin(), head, state->begin());
        if (differs.first != head) {
            m_fault = named + " differs in byte " + std::to_string(differs.first - table->begin()) +
                      " from the head its photo state repeats";
            return;
        }
        // Every byte from the end of the record to the end of the sector must be zero.
        const auto past = std::find_if(table->begin() + sizeof(PhotoInfoRecord), table->end(),
                                       [](unsigned char b) { return b != 0; });
        if (past != table->end()) {
            m_fault = named + " holds data in byte " + std::to_string(past - table->begin()) + ", past its record";
            return;
        }
        if (const std::string tail = tailFault(recordOf(*table), at, stateAt, perBlock); !tail.empty()) {
            m_fault = named + " " + tail;
        }
        // The first table found ends the search whether or not its tail is sound.
        return;
    }
    m_fault = "no photo-frame table lies on the flash";
}

std::string PhotoFrameTableRead::tailFault(const PhotoInfoRecord& record, int64_t table, int64_t state,
                                           int64_t sectorsPerBlock)
{
    // Offsets are taken from the record's first byte, so a reported reserved byte is its position
    // in the record.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    const auto zeros = [&](const auto& field) {
        const auto* from = reinterpret_cast<const unsigned char*>(&field);
        const auto* stray = std::find_if(from, from + sizeof field, [](unsigned char b) { return b != 0; });
        return stray == from + sizeof field ? std::string()
                                            : "holds data in reserved byte " + std::to_string(stray - bytes);
    };
    for (const std::string& fault : {zeros(record.reserved4), zeros(record.reserved5), zeros(record.reserved6)}) {
        if (!fault.empty()) {
            return fault;
        }
    }
    for (int i = 0; i < SdkRecord::ITEMS; ++i) {
        const SdkRecord& item = record.sdk[i];
        // Ends wrap as uint8_t: with top 250 and width 10, topEnd must be 4.
        if (item.topEnd != uint8_t(item.top + SdkRecord::WIDTH[i]) ||
            item.leftEnd != uint8_t(item.left + SdkRecord::HEIGHT[i])) {
            return "gives screen item " + std::to_string(i) + " another size than the frame's";
        }
    }
    // Areas 1 to 29 take a block or more each, in order, from the table's
    // block on, before the photos and their state.
    std::vector<uint32_t> areas;
    for (const Be32& area : record.menuAddresses) {
        areas.push_back(area.get());
    }
    for (const Be32& area : record.timeAddresses) {
        areas.push_back(area.get());
    }
    // Each area must be block-aligned, above the previous one (the first above the table) and
    // below the photo state. With 256 sectors a block and the table at 0, areas at 256, 512 and so
    // on pass, while one at 300 fails.
    int64_t after = table;
    for (size_t i = 0; i < areas.size(); ++i) {
        if (areas[i] % sectorsPerBlock != 0 || areas[i] <= after || areas[i] >= state) {
            return "names sector " + std::to_string(areas[i]) + " for area " + std::to_string(i + 1) +
                   ", which is no block between area " + std::to_string(i) + "'s and the photo state's";
        }
        after = areas[i];
    }
    for (size_t i = 0; i < std::size(record.menuLevels); ++i) {
        const MenuLevelRecord& level = record.menuLevels[i];
        // The main menu's count is one less than its entries.
        const size_t entries = i == 0 ? uint8_t(level.count + 1) : level.count;
        // A count larger than the array can hold makes stray the array's first element, so the
        // level is reported.
        const auto stray = entries <= std::size(level.subFunctions)
                               ? std::find_if(level.subFunctions + entries, std::end(level.subFunctions),
                                              [](uint8_t b) { return b != 0; })
                               : std::begin(level.subFunctions);
        if (level.zero != 0 || stray != std::end(level.subFunctions)) {
            return "holds menu level " + std::to_string(i) + " of " + std::to_string(entries) +
                   " entries that is not laid out as the frame's";
        }
    }
    return "";
}

std::optional<Bytes> PhotoFrameTableRead::read(int64_t sector) const
{
    const schema::DiskInfo& disk = *m_flash.geometry();
    const int64_t perPage = disk.getSectorsPerPage();
    // The linear sector is split into a page and a sector within it: with 4 sectors a page, sector
    // 10 is page 2, sector 2. An empty read becomes nullopt.
    Bytes read = m_flash.read(sector / perPage, static_cast<int>(sector % perPage), 1);
    return read.empty() ? std::nullopt : std::optional<Bytes>(std::move(read));
}

}  // namespace Tessor::usb
