// The flash as the firmware a device booted from its table reads it. A table
// in block mode over several planes has that firmware read raw addresses
// grouped: a multi-plane block's pages go round its planes, so a page, given
// where it lies, is asked for at the raw address that names it. Any other
// table has the flash read as it lies. The readers of a system area ask for
// some sectors more than once (a code page for its sectors' fit and for its
// bytes, a triple-level-cell page beside its duplicate, the table and build
// information the table itself read back): each sector is read from the
// device once, no more of a page than is asked for, and every copy of this
// flash answers from what was read, until it is let go of. A read the device
// fails is asked once more before it counts as failed.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "schema/base/Sptr.h"
#include "schema/data/BaseAddress.h"
#include "schema/data/DiskInfo.h"
#include "usb/cfg/CodeCtrl.h"
#include "usb/cfg/FlashCtrl.h"

namespace Tessor::schema {
class UsbDevice;
}

namespace Tessor::usb {

class BootedFlash {
public:
    // `downloaded`: the controller runs firmware the tool gave it, which
    // reads the flash as it lies, whatever the table.
    BootedFlash(schema::UsbDevice* device, const FlashCtrl& flash, const CodeCtrl& code,
                Sptr<schema::DiskInfo> geometry, bool downloaded = false);

    // Whether the firmware booted from a table of these records reads raw
    // addresses grouped over several planes.
    static bool groupsRawAddresses(const FlashCtrl& flash, const CodeCtrl& code);
    // The address the booted firmware reads `page` at.
    Sptr<schema::BaseAddress> rawOf(const Sptr<schema::BaseAddress>& page) const;
    // `sectors` sectors from `page` on, copied; empty when the device cannot read them.
    std::vector<unsigned char> read(const Sptr<schema::BaseAddress>& page, int sectors) const;
    // The same for whole-device page `page` (block x pages per block + page) from `sector` on.
    std::vector<unsigned char> read(int64_t page, int sector, int sectors) const;
    // Whole-device page `page` at `sector`.
    Sptr<schema::BaseAddress> pageAt(int64_t page, int sector) const;
    // Whole-device page of an address.
    int64_t linearOf(const schema::BaseAddress& page) const;
    schema::UsbDevice* device() const { return m_device; }
    const Sptr<schema::DiskInfo>& geometry() const { return m_geometry; }
    // Lets go of the pages read: every copy of this flash asks the device
    // again, for what it holds now.
    void forget() const { m_pages->clear(); }

private:
    // The sectors of a page read so far, each empty until read.
    using Page = std::vector<std::vector<unsigned char>>;

    // `sectors` sectors from `page` on, read as asked.
    std::vector<unsigned char> readAsAsked(const Sptr<schema::BaseAddress>& page, int sectors) const;

    schema::UsbDevice* m_device;
    FlashCtrl m_flash;
    bool m_grouped;
    Sptr<schema::DiskInfo> m_geometry;
    Sptr<std::map<int64_t, Page>> m_pages;
};

}  // namespace Tessor::usb
