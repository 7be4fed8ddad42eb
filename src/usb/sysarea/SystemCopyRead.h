// What one copy of the system area holds, read through the firmware the
// device booted: its code pages (the 6605's as its external-code index lists
// them), its flag table, page bitmap and build information, and the pages of
// its run from the table to the build information that no field lists,
// which hold the photo-frame code behind the external code. The copy's
// places are completed as they are read: the 6605's code pages, the
// photo-frame code's pages and the page bitmap's. A copy is whole when none
// of them is missing and every piece of its code and photo-frame code holds
// its seal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "schema/base/Sptr.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/BootedFlash.h"
#include "usb/cfg/CfgVariant.h"
#include "usb/cfg/CodeCtrl.h"

namespace Tessor::usb {

class SystemCopyRead {
public:
    using Bytes = std::vector<unsigned char>;

    // Reads the copy whose table sector is `table`, with code-control record
    // `code` and build offset `buildOffset`, at the places they give, from
    // sector `startSector` of each page.
    SystemCopyRead(const BootedFlash& flash, CfgVariant variant, const CodeCtrl& code, uint8_t buildOffset,
                   int startSector, Bytes table);

    const Sptr<AllocatAddress>& places() const { return m_places; }
    const BootedFlash& flash() const { return m_flash; }
    const CodeCtrl& code() const { return m_code; }
    std::string name() const { return m_places->name(); }
    // What the copy misses, each piece named with its place, joined by "; ";
    // empty when it is whole.
    const std::string& missing() const { return m_missing; }
    const Bytes& table() const { return m_table; }
    // The 6605's external-code index sector; empty for every other copy.
    const Bytes& codeIndex() const { return m_codeIndex; }
    // The code pages' sectors, in order, sectors per page of block set 0 each.
    const Bytes& codeBytes() const { return m_codeBytes; }
    // The photo-frame code pages' sectors, in order, as the code pages'.
    const Bytes& dpfBytes() const { return m_dpfBytes; }
    const Bytes& flagTable() const { return m_flagTable; }
    const Bytes& build() const { return m_build; }
    // Empty when the table keeps none.
    const Bytes& pageBitmap() const { return m_pageBitmap; }
    // Sectors of one code page.
    int sectorsPerPage() const;

private:
    void note(const std::string& part);
    void readCodePages();
    // Why the sectors block set 0 uses of a page, from `code`'s on, do not
    // fit the flash's pages or miss some the code holds; empty when not.
    std::string setSectorsMisfit(const schema::BaseAddress& code) const;
    void readFlagTable();
    void readPageBitmap();
    void readBuild();
    void readRun();
    // The first whole piece of `what` (`bytes`, read from `pages`), in pieces
    // of `pieceSectors` sectors laid out as the code's writer lays them,
    // that does not end in the word it is sealed with, named; empty when
    // each does or the chip set seals none.
    std::string unsealedPiece(const Bytes& bytes, const std::vector<Sptr<schema::BaseAddress>>& pages,
                              int pieceSectors, const std::string& what) const;
    // The sectors of `pages`, `sectorsPerPage` each; the first erased or
    // unreadable one in `bad`, their count the result.
    int readPages(const std::vector<Sptr<schema::BaseAddress>>& pages, Bytes& out,
                  Sptr<schema::BaseAddress>& bad) const;

    BootedFlash m_flash;
    CodeCtrl m_code;
    Sptr<AllocatAddress> m_places;
    Bytes m_table;
    Bytes m_codeIndex;
    Bytes m_codeBytes;
    Bytes m_dpfBytes;
    Bytes m_flagTable;
    Bytes m_build;
    Bytes m_pageBitmap;
    std::string m_missing;
};

}  // namespace Tessor::usb
