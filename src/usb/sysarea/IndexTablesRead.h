// The index tables of every block set a device's table counts, found on the
// flash as the factory run writes them: each in its own block, on the
// block's first usable page, from the set's start sector. The level-1 table
// of a set lies in one of the set's first blocks; the search goes up the
// blocks until it meets it, then follows it to the level-2 tables, which
// must list as many data blocks as the table gives the set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "usb/cfg/BootedFlash.h"
#include "usb/cfg/CodeCtrl.h"
#include "usb/cfg/FlashCtrl.h"

namespace Tessor::usb {

class IndexTablesRead {
public:
    // The pages of one block set's tables, level-1 first, and those of them
    // the writers duplicate on triple-level-cell flash: the level-2 tables,
    // and the level-1 table where it is programmed as they are, not by the
    // firmware's own command (old firmware, block mode, several planes; a
    // table whose records leave that open is not counted).
    struct SetTables {
        std::vector<Sptr<schema::BaseAddress>> pages;
        std::vector<Sptr<schema::BaseAddress>> duplicated;
    };

    // The tables of the block sets `code` lists; `pageBitmap` gives the
    // first usable page of each block (empty: page 0); `level1Header` is
    // the header length of the firmware's level-1 tables.
    IndexTablesRead(const BootedFlash& flash, const CodeCtrl& code, const FlashCtrl& record,
                    const std::vector<unsigned char>& pageBitmap, int level1Header);

    // The first table missing or not as the factory writes it, one line;
    // empty when every set's tables are.
    const std::string& fault() const { return m_fault; }
    const std::vector<SetTables>& tables() const { return m_tables; }

private:
    void readSet(int set);
    // Why the level-1 table `t` of `set` at `at` is not as the factory writes
    // it with its level-2 tables; empty when it is.
    // Its level-2 tables' pages go to `level2`.
    std::string level1Fault(int set, const schema::BaseAddress& at, const unsigned char* t,
                            std::vector<Sptr<schema::BaseAddress>>& level2) const;
    // Where the table of set-block `block` lies, from `sector` on; none when the block has no usable page.
    Sptr<schema::BaseAddress> tablePage(int block, int sector) const;
    // The data blocks the level-2 table in `block` lists; none when it is not on the flash.
    std::optional<std::vector<int>> level2Blocks(int block, int sector) const;

    const BootedFlash& m_flash;
    CodeCtrl m_code;
    const std::vector<unsigned char>& m_pageBitmap;
    int m_header;
    int m_planes = 1;
    int m_setBlocks = 0;
    bool m_level1Duplicated = false;
    std::vector<SetTables> m_tables;
    std::string m_fault;
};

}  // namespace Tessor::usb
