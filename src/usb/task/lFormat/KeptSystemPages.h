// The pages of a system area rewritten in place that the rewrite does not
// program itself: what lies in the table's run up to the build information
// in the blocks the rewrite erases, besides what it writes again. That is
// the photo-frame code behind the external code, whether the table lists
// its pages or, on the 6605, does not; a station without photo-frame
// support or with other images keeps it all the same; and the code pages
// the table lists past a shorter image of the station's. The pages are read
// before the erase, programmed again after the rewrite and read back.
#pragma once

#include <vector>

#include "schema/base/DeviceResult.h"
#include "schema/base/Sptr.h"
#include "schema/data/BaseAddress.h"

namespace Tessor::schema {

class UsbDevice;

class KeptSystemPages {
public:
    using Address = Sptr<BaseAddress>;

    // Reads every programmed page of the `run` that lies in one of the
    // `erased` blocks and is none of the `rewritten` pages, once however
    // often the run names it.
    [[nodiscard]] DeviceResult read(UsbDevice* device, const std::vector<Address>& run,
                                    const std::vector<Address>& erased, const std::vector<Address>& rewritten);
    // Programs each page read as it was; a refusal fails with the page the
    // device refused.
    [[nodiscard]] DeviceResult writeBack(UsbDevice* device) const;
    // Success when every page reads back as it was read.
    [[nodiscard]] DeviceResult validate(UsbDevice* device) const;
    int count() const { return static_cast<int>(m_pages.size()); }

private:
    struct Page {
        Address at;  // its first programmed sector
        int sectors = 0;
        std::vector<unsigned char> bytes;
    };
    std::vector<Page> m_pages;
};

}  // namespace Tessor::schema
