// What a copy of the system area should hold, against what it holds. The
// fields that name a copy's own places (the table's chip, block and page,
// the flag table's, the code pages', the external-code index's and the page
// bitmap's, the build information's page offset) must name where the copy
// lies; its flag table must repeat its page bitmap's bits of its blocks and
// a 6605's external-code index its code pages. Every other byte the factory
// writes alike in every copy must be the byte of the copy the device booted:
// the whole table, the build information but its time (the time each copy
// was written, taken once per run since, and a second apart in copies of
// earlier runs), the code, the photo-frame code and the page bitmap. At a
// run's closing read-back, the table and build information must be the
// ones the run wrote there.
#pragma once

#include <optional>
#include <string>

#include "usb/cfg/CfgTableLayout.h"
#include "usb/cfg/CfgVariant.h"
#include "usb/sysarea/SystemCopyRead.h"

namespace Tessor::usb {

class SystemCopyCompare {
public:
    SystemCopyCompare(CfgVariant variant, int pagesPerBlock);

    // The first field of `copy` that contradicts its places or its page
    // bitmap, or the first byte of its table that no record uses and holds
    // data, one line; empty when none does.
    [[nodiscard]] std::string ownPlaces(const SystemCopyRead& copy) const;
    // The first byte in which `copy` differs from what the copy the device
    // booted gives it, one line; empty when none does.
    [[nodiscard]] std::string againstBooted(const SystemCopyRead& copy, const SystemCopyRead& booted) const;
    // The first byte in which `copy`'s table or build information differs
    // from the `table` and `build` sectors a run wrote there, named; empty
    // when neither does.
    [[nodiscard]] std::string againstWritten(const SystemCopyRead& copy, const SystemCopyRead::Bytes& table,
                                             const SystemCopyRead::Bytes& build) const;

private:
    // The table `copy` holds when its other fields are those of `source`,
    // with the checksum `copy` holds.
    SystemCopyRead::Bytes tableAt(const SystemCopyRead& copy, const SystemCopyRead& source) const;
    // "byte N of its <record>" for byte `at` of a table sector; none for a
    // byte no record uses.
    std::optional<std::string> recordPlace(size_t at) const;
    // The same, "byte N of its table, which no record uses" for such a byte.
    std::string placeInTable(size_t at) const;

    CfgVariant m_variant;
    CfgTableLayout m_layout;
    int m_pagesPerBlock;
};

}  // namespace Tessor::usb
