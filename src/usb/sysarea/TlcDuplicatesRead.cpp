#include "usb/sysarea/TlcDuplicatesRead.h"

#include <algorithm>
#include <string>

#include "usb/cfg/TlcPages.h"

namespace Tessor::usb {

std::string TlcDuplicatesRead::faultOf(schema::UsbDevice* device, const std::vector<SystemCopyRead>& copies)
{
    // The device's system pages as the factory allocated them, so the
    // duplicates it skipped are skipped here.
    std::vector<TlcPages::Address> system;
    for (const SystemCopyRead& copy : copies) {
        const std::vector<TlcPages::Address> held = copy.places()->allPages();
        system.insert(system.end(), held.begin(), held.end());
    }
    for (const SystemCopyRead& copy : copies) {
        const BootedFlash& flash = copy.flash();
        const int sectors = flash.geometry()->getSectorsPerPage();
        for (const TlcPages::Address& page : TlcPages::duplicatedPages(*copy.places())) {
            const TlcPages::Address duplicate = TlcPages::duplicateOf(device, system, page);
            if (!duplicate) {
                continue;
            }
            const std::string pair = "the page at " + AllocatAddress::nameOf(*page) + " of " + copy.name() +
                                     " and its duplicate at " + AllocatAddress::nameOf(*duplicate);
            const std::vector<unsigned char> own = flash.read(flash.linearOf(*page), 0, sectors);
            const std::vector<unsigned char> twin = flash.read(flash.linearOf(*duplicate), 0, sectors);
            if (own.empty() || twin.size() != own.size()) {
                return pair + " cannot both be read";
            }
            if (const auto differs = std::mismatch(own.begin(), own.end(), twin.begin()); differs.first != own.end()) {
                return pair + " differ in byte " + std::to_string(differs.first - own.begin());
            }
        }
    }
    return "";
}

}  // namespace Tessor::usb
