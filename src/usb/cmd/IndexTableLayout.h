// The index tables of one block set laid out over the set's blocks in set
// order: the first 24 blocks reserved, one block per level-2 table after
// them, the next block with a usable page the level-1 table, and every later
// block a data block the level-2 tables list. The tables a low format writes
// and those a plug expects on a built device are both laid out here.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace Tessor::usb {

class IndexTableLayout {
public:
    static constexpr int TABLE_SIZE = 512;

    // One table: its block, in the set's numbering, the page it lies on in
    // that block, and its bytes.
    struct Table {
        int block = 0;
        int page = 0;
        std::array<unsigned char, TABLE_SIZE> bytes{};
    };

    // The firmware's level-1 table: its header is 8 bytes long on the
    // oldest firmware, which writes the lists' end there; block mode adds
    // the level-2 tables' bitmap.
    struct Firmware {
        bool oldHeader = false;
        bool blockMode = false;
    };

    // The first usable page of a block; none when it has none.
    using FreePage = std::function<std::optional<int>(int block)>;

    // Counted from the set's blocks before any is taken.
    static int level2Count(int blocks);
    static int dataCount(int blocks);

    // The level-1 table first, then the level-2 tables; none when the set
    // is too small, its lists do not fit the level-1 table, or a table
    // finds no page (each logged).
    static std::optional<std::vector<Table>> layOut(const std::vector<int>& blocks, unsigned char setNo,
                                                    const Firmware& firmware, const FreePage& freePage);
};

}  // namespace Tessor::usb
