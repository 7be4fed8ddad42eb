/*
 * Compares each duplicated system page, and each duplicated index table, with its duplicate as
 * read back from flash, and reports the first pair that differs as one line. Both checks walk the
 * pages in order and ask TlcPartnerPages::duplicateOf where each duplicate lies among the given
 * system pages. Pages with no duplicate are skipped, and both reads go to difference, which
 * answers an empty string when they agree.
 */
#include "usb/sysarea/TlcDuplicatesRead.h"

#include <algorithm>
#include <string>

#include "usb/cfg/TlcPages.h"

namespace Tessor::usb {

namespace {

// Where a page and its duplicate, as read, differ; empty when they agree.
std::string difference(const std::string& pair, const std::vector<unsigned char>& own,
                       const std::vector<unsigned char>& twin)
{
    // An empty read, or two reads of unequal length, cannot be compared byte by byte; this check
    // also keeps std::mismatch below from running past the end of twin.
    if (own.empty() || twin.size() != own.size()) {
        return pair + " cannot both be read";
    }
    // The offset is counted from the start of the page as read: reads that agree at bytes 0 to 7
    // and differ at byte 8 give "differ in byte 8".
    if (const auto differs = std::mismatch(own.begin(), own.end(), twin.begin()); differs.first != own.end()) {
        return pair + " differ in byte " + std::to_string(differs.first - own.begin());
    }
    return "";
}

}  // namespace

std::string TlcDuplicatesRead::faultOf(schema::UsbDevice* device, const std::vector<SystemCopyRead>& copies)
{
    // The device's system pages as the factory allocated them, so the
    // duplicates it skipped are skipped here.
    std::vector<TlcPages::Address> system;
    // Every copy's pages are gathered before any is checked, so duplicateOf places each duplicate
    // against all the device's system pages, not only those of the copy under check.
    for (const SystemCopyRead& copy : copies) {
        const std::vector<TlcPages::Address> held = copy.places()->allPages();
        system.insert(system.end(), held.begin(), held.end());
    }
    for (const SystemCopyRead& copy : copies) {
        const BootedFlash& flash = copy.flash();
        const int sectors = flash.geometry()->getSectorsPerPage();
        for (const TlcPages::Address& page : TlcPages::duplicatedPages(*copy.places())) {
            const TlcPages::Address duplicate = TlcPartnerPages::duplicateOf(device, system, page);
            if (!duplicate) {
                continue;
            }
            const std::string pair = "the page at " + AllocatAddress::nameOf(*page) + " of " + copy.name() +
                                     " and its duplicate at " + AllocatAddress::nameOf(*duplicate);
            // Each read takes every sector of the page from sector 0, so the whole page is
            // compared.
            const std::vector<unsigned char> own = flash.read(flash.linearOf(*page), 0, sectors);
            const std::vector<unsigned char> twin = flash.read(flash.linearOf(*duplicate), 0, sectors);
            // The first differing pair ends the check; later pages and copies are not read.
            if (std::string fault = difference(pair, own, twin); !fault.empty()) {
                return fault;
            }
        }
    }
    return "";
}

std::string TlcDuplicatesRead::indexTablesFault(schema::UsbDevice* device, const BootedFlash& flash,
                                                const std::vector<IndexTablesRead::SetTables>& sets)
{
    for (const IndexTablesRead::SetTables& set : sets) {
        for (const TlcPages::Address& page : set.duplicated) {
            // Placed among the set's own tables, as the index tables' writer places it.
            const TlcPages::Address duplicate = TlcPartnerPages::duplicateOf(device, set.pages, page);
            if (!duplicate) {
                continue;
            }
            const std::string pair = "the index table at " + AllocatAddress::nameOf(*page) + " and its duplicate at " +
                                     AllocatAddress::nameOf(*duplicate);
            // Each index table and its duplicate are read as one unit through the same flash, and
            // difference applies the same rules.
            if (std::string fault = difference(pair, flash.read(page, 1), flash.read(duplicate, 1)); !fault.empty()) {
                return fault;
            }
        }
    }
    return "";
}

}  // namespace Tessor::usb
