#include "usb/cfg/TlcPages.h"

#include "schema/device/UsbDevice.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::usb {

std::vector<TlcPages::Address> TlcPages::systemPages(schema::UsbDevice* device)
{
    std::vector<Address> pages;
    Sptr<AllocatAddress> copies = device != nullptr ? device->getAllocatAddress() : Sptr<AllocatAddress>();
    for (int i = 0; copies && i < copies->getCount(); ++i) {
        if (Sptr<AllocatAddress> copy = copies->getData(i)) {
            const std::vector<Address> held = copy->allPages();
            pages.insert(pages.end(), held.begin(), held.end());
        }
    }
    return pages;
}

TlcPages::Address TlcPages::_allocatAdd(schema::UsbDevice* device, Address target)
{
    return TlcPartnerPages::_allocatAdd(device, systemPages(device), target);
}

std::vector<TlcPages::Address> TlcPages::writeOrder(schema::UsbDevice* device, Address target)
{
    std::vector<Address> pages;
    Sptr<FlashInfo> flash = device != nullptr ? device->getFlashInfo() : Sptr<FlashInfo>();
    if (flash && flash->getChipInfo()->TLC != 0) {
        if (Address duplicate = _allocatAdd(device, target)) {
            pages.push_back(duplicate);
        }
    }
    pages.push_back(target);
    return pages;
}

}  // namespace Tessor::usb
