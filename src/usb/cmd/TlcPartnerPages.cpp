/*
 * Finds the page that takes a second copy of a system page on triple-level-cell flash. partnerPage
 * holds the page rules, keyed by real pages per block. tlcPageAddress copies an address onto that
 * partner page. _allocatAdd refuses a partner where one of the device's system pages already sits,
 * and duplicateOf also requires the chip to be TLC. No state is kept, and each call reads the
 * flash info anew.
 */
#include "usb/cmd/TlcPartnerPages.h"

#include "schema/device/UsbDevice.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::usb {

namespace {

int realPagesPerBlock(schema::UsbDevice* device)
{
    // With no device or no flash info the count is 0, which matches no rule, so no partner is
    // found.
    Sptr<FlashInfo> flash = device != nullptr ? device->getFlashInfo() : Sptr<FlashInfo>();
    return flash ? flash->getChipInfo()->RealPagePerBlock : 0;
}

}  // namespace

std::optional<int> TlcPartnerPages::partnerPage(int realPages, int page)
{
    // Example: with 94 real pages, page 6 pairs with 2 and page 93 pairs with 89. Page 7 has no
    // partner because it is not a multiple of 3.
    if (realPages == 94 && page >= 6 && page <= 93 && page % 3 == 0) {
        return page - 4;
    }
    if (realPages == 192) {
        // With 192 real pages, page 4 pairs with 1 and page 191 pairs with 189. Each page from 7
        // to 190 that leaves 1 on division by 3 pairs with the page four lower, e.g. 7 → 3.
        if (page == 4) {
            return 1;
        }
        if (page == 191) {
            return 189;
        }
        if (page >= 7 && page <= 190 && page % 3 == 1) {
            return page - 4;
        }
    }
    return std::nullopt;
}

TlcPartnerPages::Address TlcPartnerPages::tlcPageAddress(schema::UsbDevice* device, Address target)
{
    const std::optional<int> partner =
        target ? partnerPage(realPagesPerBlock(device), target->getPageNo()) : std::nullopt;
    if (!partner) {
        return Address();
    }
    // The copy keeps target's chip, block and sector; only the page number changes.
    Address address(new schema::BaseAddress(target));
    address->setPageNo(*partner);
    return address;
}

bool TlcPartnerPages::tlcSamePageGroup(schema::UsbDevice* device, Address a, Address b)
{
    return a && b && a->getBlockNo() == b->getBlockNo() &&
           a->getPageNo() == partnerPage(realPagesPerBlock(device), b->getPageNo());
}

TlcPartnerPages::Address TlcPartnerPages::_allocatAdd(schema::UsbDevice* device,
                                                      const std::vector<Address>& systemPages, Address target)
{
    for (const Address& page : systemPages) {
        // An empty system-page entry makes tlcSamePageGroup false, so it never blocks the
        // duplicate.
        if (tlcSamePageGroup(device, page, target)) {
            return Address();
        }
    }
    return tlcPageAddress(device, target);
}

TlcPartnerPages::Address TlcPartnerPages::duplicateOf(schema::UsbDevice* device,
                                                      const std::vector<Address>& systemPages, Address target)
{
    Sptr<FlashInfo> flash = device != nullptr ? device->getFlashInfo() : Sptr<FlashInfo>();
    // When there is no flash info or its TLC value is 0, no duplicate is written at all.
    if (!flash || flash->getChipInfo()->TLC == 0) {
        return Address();
    }
    return _allocatAdd(device, systemPages, target);
}

}  // namespace Tessor::usb
