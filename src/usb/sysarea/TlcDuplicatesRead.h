// On triple-level-cell flash the writers of a copy put each of its pages
// (but the flag table and page bitmap) on its partner page too, where no
// system page of the device lies: the controller may read either, so each
// such duplicate must read, whole, as the page it repeats; so must the
// duplicate of each index table, placed among its block set's tables.
#pragma once

#include <string>
#include <vector>

#include "usb/sysarea/IndexTablesRead.h"
#include "usb/sysarea/SystemCopyRead.h"

namespace Tessor::schema {
class UsbDevice;
}

namespace Tessor::usb {

class TlcDuplicatesRead {
public:
    // Of the copies read from `device`, whose flash is identified, the first
    // duplicate that differs from its page, one line; empty when all agree
    // or the flash has none.
    [[nodiscard]] static std::string faultOf(schema::UsbDevice* device, const std::vector<SystemCopyRead>& copies);
    // The same of the block sets' index tables, read through `flash`.
    [[nodiscard]] static std::string indexTablesFault(schema::UsbDevice* device, const BootedFlash& flash,
                                                      const std::vector<IndexTablesRead::SetTables>& sets);
};

}  // namespace Tessor::usb
