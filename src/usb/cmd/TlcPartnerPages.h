// Triple-level-cell flash: a system page is also written to a partner page
// a few pages lower in its block, unless that partner holds a system page.
#pragma once

#include <optional>
#include <vector>

#include "schema/base/Sptr.h"
#include "schema/data/BaseAddress.h"

namespace Tessor::usb {

class TlcPartnerPages {
public:
    using Address = Sptr<schema::BaseAddress>;

    // The partner of `page` by the part's real pages per block, if it has one.
    static std::optional<int> partnerPage(int realPagesPerBlock, int page);
    // The partner's address (same chip, block and sector), or empty.
    static Address tlcPageAddress(schema::UsbDevice* device, Address target);
    // a lies in b's block at b's partner page.
    static bool tlcSamePageGroup(schema::UsbDevice* device, Address a, Address b);
    // Where target's duplicate goes: its partner, unless one of the device's
    // system pages (empty entries are skipped) sits there.
    static Address _allocatAdd(schema::UsbDevice* device, const std::vector<Address>& systemPages, Address target);
    // The same on triple-level-cell flash only: empty where the writers
    // write no duplicate of target.
    static Address duplicateOf(schema::UsbDevice* device, const std::vector<Address>& systemPages, Address target);
};

}  // namespace Tessor::usb
