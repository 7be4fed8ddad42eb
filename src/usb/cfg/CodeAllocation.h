// What the code-control record takes from the low format: the copy it is
// laid out for (its places: pages of the code, photo-frame code and page
// bitmap), the allocator's page counts and the page bitmap's extent.
#pragma once

#include "schema/base/Sptr.h"
#include "schema/data/BaseAddress.h"
#include "usb/cfg/AllocatAddress.h"

namespace Tessor::usb {

struct CodeAllocation {
    Sptr<AllocatAddress> addresses;
    int pagesPerCode = 0;
    int pagesInBlockSet0 = 0;
    // Photo-frame configuration table; only read with photo-frame support.
    bool dpfSupport = false;
    Sptr<schema::BaseAddress> photoCfgTableAddress;
    // Page bitmap: pages per block of its disk, blocks of block set 0 it fills.
    int pageBitmapPagesPerBlock = 0;
    int pageBitmapBlocks = 0;
};

}  // namespace Tessor::usb
