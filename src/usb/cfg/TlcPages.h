// Triple-level-cell flash: the system pages of a device a duplicate must
// not land on, and the pages a system-area writer writes for one of them.
#pragma once

#include <vector>

#include "usb/cmd/TlcPartnerPages.h"

namespace Tessor::usb {

class AllocatAddress;

class TlcPages {
public:
    using Address = TlcPartnerPages::Address;

    // Where target's duplicate goes: its partner, unless one of the
    // device's system pages sits there.
    static Address _allocatAdd(schema::UsbDevice* device, Address target);
    // The pages of `copy` whose writers duplicate them: all but its flag
    // table and page bitmap.
    static std::vector<Address> duplicatedPages(const AllocatAddress& copy);
    // The pages a system-area writer writes for target, in order: on
    // triple-level-cell flash its free partner first, then target itself.
    static std::vector<Address> writeOrder(schema::UsbDevice* device, Address target);
    // The system pages of every copy of the device's run (its address
    // sets), in the order they are looked at.
    static std::vector<Address> systemPages(schema::UsbDevice* device);
};

}  // namespace Tessor::usb
