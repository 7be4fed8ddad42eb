#include "usb/cfg/TlcPages.h"

#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/SystemArea.h"
#include "usb/cfg/SystemPlaces.h"
#include "usb/cfg/CfgTableIndex.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::usb {

namespace {

// A container address stands for its children, any other for itself.
void addPages(std::vector<TlcPages::Address>& pages, const TlcPages::Address& address)
{
    if (address && address->getCount() > 0) {
        for (int i = 0; i < address->getCount(); ++i) {
            pages.push_back(TlcPages::Address(address->getData(i)));
        }
    } else {
        pages.push_back(address);
    }
}

Sptr<schema::BaseAddress> addressOf(const Sptr<schema::BaseData>& object)
{
    return object ? object->getAddress() : Sptr<schema::BaseAddress>();
}

// The pages the device's table and the objects it lists lie at now: a user
// or login run allocates no address set and rewrites these in place (the
// page bitmap stays where it is). Every page of that run is a system page
// then, the photo-frame code behind the external code too, which the table
// of a 6605 does not list.
void addHeldPages(std::vector<TlcPages::Address>& pages, schema::UsbDevice* device, bool indexPointer, bool inPlace)
{
    Sptr<CfgTable> table = device->getCfgTable();
    if (indexPointer) {
        addPages(pages, addressOf(device->getCfgTableIndex()));
    }
    pages.push_back(addressOf(table));
    addPages(pages, addressOf(device->getExternalCode()));
    addPages(pages, addressOf(device->getDpfCode()));
    pages.push_back(addressOf(device->getFlagBitmap()));
    pages.push_back(table ? table->getExternalCodeIndexAddress() : TlcPages::Address());
    pages.push_back(table ? addressOf(table->getBuildInfo()) : TlcPages::Address());
    if (inPlace && table) {
        const std::vector<TlcPages::Address> run =
            SystemPlaces::runBetween(device, table->getAddress(), table->getBuildInfo()->getAddress());
        pages.insert(pages.end(), run.begin(), run.end());
    }
    // The other copies the plug found are rewritten in place too, each at its own pages.
    if (Sptr<SystemArea> area = inPlace ? device->getSystemArea() : Sptr<SystemArea>()) {
        for (const SystemCopy& copy : area->copies()) {
            const std::vector<TlcPages::Address> held = copy.places.allPages();
            pages.insert(pages.end(), held.begin(), held.end());
        }
    }
}

}  // namespace

std::vector<TlcPages::Address> TlcPages::systemPages(schema::UsbDevice* device)
{
    std::vector<Address> pages;
    if (device == nullptr) {
        return pages;
    }
    const bool indexPointer = ChipSetCapabilities::ofDevice(device).indexRecords;
    Sptr<AllocatAddress> sets = device->getAllocatAddress();
    for (int i = 0; sets && i < sets->getCount(); ++i) {
        Sptr<AllocatAddress> set = sets->getData(i);
        if (!set) {
            continue;
        }
        if (indexPointer) {
            addPages(pages, set->getCfgTableIndexAddress());
        }
        pages.push_back(set->getCfgTableAddress());
        addPages(pages, set->getExternalCodeAddress());
        addPages(pages, set->getDpfCodeAddress());
        pages.push_back(set->getFlagTableAddress());
        pages.push_back(set->getExternalCodeIndexAddress());
        CPLOG(7, "_allocatAdd getPageBitmapAddress1 ");
        addPages(pages, set->getPageBitmapAddress());
        CPLOG(7, "_allocatAdd getPageBitmapAddress ");
        pages.push_back(set->getBuildInfoAddress());
    }
    addHeldPages(pages, device, indexPointer, !sets || sets->getCount() == 0);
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
