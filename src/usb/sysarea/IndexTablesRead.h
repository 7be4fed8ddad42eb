// The index tables of every block set a device's table counts, found on the
// flash as the factory run writes them: each in its own block, on the
// block's first usable page, from the set's start sector. The level-1 table
// of a set lies in one of the set's first blocks; the search goes up the
// blocks until it meets it, then follows it to the level-2 tables. The
// blocks they name are the set's: none twice, none past the flash, none
// where the system area lies or the page bitmap leaves no usable page, and
// as many data blocks as the table gives the set, the page bitmap leaving
// each of them the pages the table gives the set. Laid out again over those
// blocks in the set's order, as the factory lays them out
// (IndexTableLayout), the tables must come out byte for byte as they are.
#pragma once

#include <map>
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
    // the header length of the firmware's level-1 tables; `systemBlocks`
    // names what of the system area lies in each flash block it holds
    // (device-wide block numbers).
    IndexTablesRead(const BootedFlash& flash, const CodeCtrl& code, const FlashCtrl& record,
                    const std::vector<unsigned char>& pageBitmap, int level1Header,
                    const std::map<int64_t, std::string>& systemBlocks);

    // The first table missing or not as the factory writes it, one line;
    // empty when every set's tables are.
    const std::string& fault() const { return m_fault; }
    const std::vector<SetTables>& tables() const { return m_tables; }

private:
    // A block a table names, and where.
    struct Named {
        int block;
        std::string table;
        int byte;
    };

    void readSet(int set);
    // Why the level-1 table `t` of `set`, found in set block `block` at
    // `at`, and its level-2 tables are not as the factory writes them;
    // empty when they are. Their pages go to `tables`.
    std::string setFault(int set, int block, const Sptr<schema::BaseAddress>& at, const std::vector<unsigned char>& t,
                         SetTables& tables) const;
    // Why the page bitmap does not leave each of the set's `blocks` the
    // pages the table gives the set; empty when it does.
    std::string pagesFault(int set, const std::vector<int>& blocks) const;
    // Why a block named is none of the set's; empty when it may be.
    std::string namedFault(const Named& named, const std::vector<bool>& seen) const;
    // Where the table of set-block `block` lies, from `sector` on; none when the block has no usable page.
    Sptr<schema::BaseAddress> tablePage(int block, int sector) const;
    // The set block flash block `flashBlock` lies in.
    int setBlockOf(int64_t flashBlock) const;

    const BootedFlash& m_flash;
    CodeCtrl m_code;
    const std::vector<unsigned char>& m_pageBitmap;
    int m_header;
    // Flash blocks a set block spans from its first, in block mode over several planes.
    int m_planes = 1;
    int m_setBlocks = 0;
    bool m_blockMode = false;
    bool m_level1Duplicated = false;
    std::map<int, std::string> m_systemBlocks;
    std::vector<SetTables> m_tables;
    std::string m_fault;
};

}  // namespace Tessor::usb
