// Where the pages of one copy of the system area lie, as the copy's table
// gives them: its code-control record counts the code pages, the flag table
// and the 6605's external-code index from page 0 of the table's block, the
// build information from the table's own page. The 6605 lists its code
// pages in that index, which is read from the flash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "schema/base/Sptr.h"
#include "schema/data/BaseAddress.h"
#include "usb/cfg/CfgVariant.h"
#include "usb/cfg/CodeCtrl.h"

namespace Tessor::schema {
class UsbDevice;
}

namespace Tessor::usb {

struct SystemPlaces {
    using Address = Sptr<schema::BaseAddress>;

    Address table;
    Address codeIndex;  // the 6605's; empty for every other table
    Address flag;
    Address build;
    // The pages the record lists; the 6605's from its index, see takeCodeIndex.
    std::vector<Address> code;
    // The blocks holding the page bitmap, in order.
    std::vector<int> pageBitmapBlocks;

    // The pages a table of `variant` with `code` and build offset `buildOffset`
    // leads to on a flash of `pagesPerBlock`, its pages read from `startSector` on.
    static SystemPlaces of(schema::UsbDevice* device, CfgVariant variant, const CodeCtrl& code, uint8_t buildOffset,
                           int pagesPerBlock, int startSector);
    // The 6605's code pages, from its external-code index as read back.
    void takeCodeIndex(const unsigned char* index);
    // The code pages as one address holding them, as the external code takes them.
    Address codePages(schema::UsbDevice* device) const;
    // Whether the table lists page-bitmap blocks whose bits its flag table
    // repeats: only a table of one plane without block mode does.
    static bool keepsPageBitmap(const CodeCtrl& code);
    // All pages of the run from the table's to the build information's.
    std::vector<Address> runPages() const { return runBetween(m_device, table, build); }
    // Every page the copy holds: its table, code index, flag table, build
    // information, code pages and the run from the table to the build information.
    std::vector<Address> allPages() const;
    // All pages from `table` to `build`, at most 256: the build
    // information's offset is one byte. Empty without both.
    static std::vector<Address> runBetween(schema::UsbDevice* device, const Address& table, const Address& build);
    // "block B page P", with the chip when it is not the first.
    static std::string nameOf(const schema::BaseAddress& page);

private:
    Address at(int base, int offset) const;

    schema::UsbDevice* m_device = nullptr;
    int m_tableBlock = 0;
    int m_pagesPerBlock = 1;
    int m_startSector = 0;
};

}  // namespace Tessor::usb
