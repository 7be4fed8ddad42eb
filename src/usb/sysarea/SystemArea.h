// What the controller of a produced device reads at start, found and checked
// in one place: the copies of the system area its table's step pages and,
// for firmware that finds its table through an index, the index records on
// the step pages of block 2 and later lead to, or that stand in the blocks
// below the index tables, each whole (table, code, flag table, page bitmap,
// build information, photo-frame code); the index records as the layout
// lays them out, one a copy in the copies' order, each leading to its own
// copy and whole; each copy's own-place fields naming where it lies
// (SystemCopyCompare); every other copy agreeing with the booted one in
// every byte the factory writes alike; the index tables of every block set
// as the factory writes them; and, where the copy keeps a page bitmap, the
// bitmap leaving each block of the system area's set as many usable pages
// as the code-control record gives that set. Read through the firmware the device
// booted, before anything is written to it; once the station has
// identified the flash, the booted copy's flash record and the index
// records' flash format are checked against it (FlashRecordFit), and on
// triple-level-cell flash each page's duplicate, and each index table's,
// against the page (TlcDuplicatesRead).
#pragma once

#include <string>
#include <vector>

#include "schema/base/DeviceResult.h"
#include "schema/base/Sptr.h"
#include "schema/data/BaseAddress.h"
#include "usb/cfg/CfgVariant.h"
#include "usb/sysarea/IndexTablesRead.h"
#include "usb/sysarea/SystemCopyRead.h"

namespace Tessor::schema {
class UsbDevice;
}

namespace Tessor::usb {

class CfgTable;

class SystemArea {
public:
    // An index record as read, with the copy it leads to.
    struct IndexRecord {
        Sptr<schema::BaseAddress> at;
        std::vector<unsigned char> image;
        size_t copy;
    };

    // The system area of `device`, whose table `booted` the device booted
    // from; `downloaded`: read through firmware the tool gave the
    // controller since, which reads the flash as it lies.
    static Sptr<SystemArea> read(schema::UsbDevice* device, CfgTable& booted, bool downloaded = false);
    // The device refused for `fault` (DeviceCode::NO_CFG_TABLE), logged.
    static schema::DeviceResult refusal(schema::UsbDevice* device, const std::string& fault);

    // Every copy found as it was read, the booted one first, then the others
    // in the order of the step pages that lead to them, then those standing
    // below the index tables that none leads to; each with the index record
    // that leads to it, on firmware that has them.
    const std::vector<SystemCopyRead>& copies() const { return m_copies; }
    // The first piece missing or in disagreement, one line; empty when the
    // system area is whole.
    const std::string& fault() const { return m_fault; }
    // Of a whole system area, where the booted copy's flash record (or its
    // code-control record's chips, blocks, flash mode and switches) or an
    // index record contradicts the flash identified on `device`, or a
    // duplicate on triple-level-cell flash differs from its page, one line;
    // empty when they fit. The last read of the flash: the pages read are
    // let go of.
    [[nodiscard]] std::string flashFault(schema::UsbDevice* device) const;

private:
    SystemArea() = default;
    [[nodiscard]] std::string fitFault(schema::UsbDevice* device) const;

    std::vector<SystemCopyRead> m_copies;
    std::vector<IndexRecord> m_records;
    std::vector<IndexTablesRead::SetTables> m_indexTables;
    CfgVariant m_variant{};
    std::string m_fault;
};

}  // namespace Tessor::usb
