// What one copy of the system area holds, read through the firmware the
// device booted: its code pages (the 6605's as its external-code index lists
// them), its flag table, page bitmap and build information, and every page
// of its run from the table to the build information, which holds the
// photo-frame code too. A copy is whole when none of them is missing.
#pragma once

#include <string>
#include <vector>

#include "usb/cfg/BootedFlash.h"
#include "usb/cfg/CfgVariant.h"
#include "usb/cfg/SystemCopy.h"

namespace Tessor::usb {

class SystemCopyRead {
public:
    using Bytes = std::vector<unsigned char>;

    // Reads `copy`, whose table sector is `table`; a 6605's code pages are
    // taken into the copy from its index.
    SystemCopyRead(const BootedFlash& flash, CfgVariant variant, SystemCopy copy, Bytes table);

    const SystemCopy& copy() const { return m_copy; }
    // What the copy misses, each piece named with its place, joined by "; ";
    // empty when it is whole.
    const std::string& missing() const { return m_missing; }
    const Bytes& table() const { return m_table; }
    // The code pages' sectors, in order.
    const Bytes& code() const { return m_code; }
    const Bytes& flagTable() const { return m_flagTable; }
    const Bytes& build() const { return m_build; }
    // Empty when the table keeps none.
    const Bytes& pageBitmap() const { return m_pageBitmap; }

private:
    void note(const std::string& part);
    void readCodePages(CfgVariant variant);
    void readFlagTable();
    void readPageBitmap();
    void readBuild();
    void readRun();
    int sectorsPerPage() const;

    const BootedFlash& m_flash;
    SystemCopy m_copy;
    Bytes m_table;
    Bytes m_code;
    Bytes m_flagTable;
    Bytes m_build;
    Bytes m_pageBitmap;
    std::string m_missing;
};

}  // namespace Tessor::usb
