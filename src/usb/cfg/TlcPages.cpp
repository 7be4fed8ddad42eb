/*
 * Collects the pages held by each address set of a device, so that a page's duplicate can be
 * placed away from them and the writing order built from it. systemPages walks the device's
 * allocation copy by copy. _allocatAdd passes that list and the target to
 * TlcPartnerPages::duplicateOf. writeOrder puts the duplicate it returns ahead of the target.
 */
#include "usb/cfg/TlcPages.h"

#include "schema/device/UsbDevice.h"
#include "usb/cfg/AllocatAddress.h"

namespace Tessor::usb {

std::vector<TlcPages::Address> TlcPages::systemPages(schema::UsbDevice* device)
{
    std::vector<Address> pages;
    // A null device, or one without an allocation, gives an empty list, because the loop guard
    // tests copies first.
    Sptr<AllocatAddress> copies = device != nullptr ? device->getAllocatAddress() : Sptr<AllocatAddress>();
    for (int i = 0; copies && i < copies->getCount(); ++i) {
        // Empty entries are skipped, and nothing removes repeats, so a page held by two copies is
        // listed twice.
        if (Sptr<AllocatAddress> copy = copies->getData(i)) {
            const std::vector<Address> held = copy->allPages();
            pages.insert(pages.end(), held.begin(), held.end());
        }
    }
    return pages;
}

TlcPages::Address TlcPages::_allocatAdd(schema::UsbDevice* device, Address target)
{
    return TlcPartnerPages::duplicateOf(device, systemPages(device), target);
}

std::vector<TlcPages::Address> TlcPages::duplicatedPages(const AllocatAddress& copy)
{
    std::vector<Address> pages = copy.pagesButPageBitmap();
    const Address flag = copy.getFlagTableAddress();
    // Every entry that compares equal to the flag table's address is dropped, not just the first;
    // pagesButPageBitmap has already left out the page bitmap.
    std::erase_if(pages, [&](const Address& page) { return page == flag; });
    return pages;
}

std::vector<TlcPages::Address> TlcPages::writeOrder(schema::UsbDevice* device, Address target)
{
    std::vector<Address> pages;
    // When _allocatAdd returns null, the list holds only the target, so a caller that writes the
    // list in order still writes it.
    if (Address duplicate = _allocatAdd(device, target)) {
        pages.push_back(duplicate);
    }
    pages.push_back(target);
    return pages;
}

}  // namespace Tessor::usb
