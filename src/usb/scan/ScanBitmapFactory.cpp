/*
 * Builds, for one device, a map from page mode to a ready page mask sized to the device's pages
 * per block. create checks the geometry first and then fills the map with either the non-TLC set
 * of twelve masks or the TLC set of six. getScanBitmap can hand out only the modes of the set that
 * was built.
 */
#include "usb/scan/ScanBitmapFactory.h"

#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "usb/scan/ScanBitmap4KIgnoreH.h"
#include "usb/scan/ScanBitmap4KIgnoreL.h"
#include "usb/scan/ScanBitmap4KQIgnoreH.h"
#include "usb/scan/ScanBitmap4KQIgnoreL.h"
#include "usb/scan/ScanBitmap6LIgnoreH.h"
#include "usb/scan/ScanBitmap6LIgnoreL.h"
#include "usb/scan/ScanBitmapFront2.h"
#include "usb/scan/ScanBitmapTLCABPage.h"
#include "usb/scan/ScanBitmapTLCAPage.h"
#include "usb/scan/ScanBitmapTLCAllPage.h"
#include "usb/scan/ScanBitmapTLCBCPage.h"
#include "usb/scan/ScanBitmapTLCBPage.h"

namespace Tessor::usb {

Sptr<ScanBitmapFactory> ScanBitmapFactory::create(schema::UsbDevice* device)
{
    // Pages per block and the TLC flag come from the device's disk and flash info.
    return create(device, ScanGeometry::ofDevice(device));
}

Sptr<ScanBitmapFactory> ScanBitmapFactory::create(schema::UsbDevice* device, const ScanGeometry& geometry)
{
    if (!geometry.hasPagePatterns()) {
        CPLOG(3, "Create scan bitmatp failed: no page pattern for %d pages per block of %s flash",
              geometry.pagesPerBlock, geometry.tlc ? "TLC" : "normal");
        // An empty pointer; the caller has to check it before use.
        return {};
    }
    // The constructor is private, so a factory comes only from create, and the map is filled here
    // after construction.
    Sptr<ScanBitmapFactory> factory(new ScanBitmapFactory(device, geometry.pagesPerBlock));
    if (geometry.tlc) {
        factory->tlcInit();
    } else {
        factory->init();
    }
    return factory;
}

ScanBitmapFactory::ScanBitmapFactory(schema::UsbDevice* device, int pagesPerBlock)
    : BaseData(device, "ScanBitmapFactory"), m_pagesPerBlock(pagesPerBlock)
{
}

Sptr<ScanBitmap> ScanBitmapFactory::getScanBitmap(_SCAN_PAGE_MODE mode)
{
    auto found = m_patterns.find(mode);
    // A mode outside the built set, for instance a half-block mode on a TLC factory, is not in the
    // map and trips this assertion.
    TESSOR_ASSERT(found != m_patterns.end());
    return found->second;
}

int ScanBitmapFactory::init()
{
    const int pages = m_pagesPerBlock;
    // The masks share the block size read once above; each one derives its flags from it.
    add(new ScanBitmap(pages, SCAN_PAGE_ALL, "PageScanModeDefault(All)"));
    add(new ScanBitmap4KIgnoreH(pages, "PageScanMode4KIgnoreH"));
    add(new ScanBitmap4KIgnoreL(pages, "PageScanMode4KIgnoreL"));
    add(new ScanBitmap4KQIgnoreH(pages, "PageScanMode4KIgnoreH(Q)"));
    add(new ScanBitmap4KQIgnoreL(pages, "PageScanMode4KIgnoreL(Q)"));
    add(new ScanBitmap(pages, SCAN_PAGE_2K_EVEN, "PageScanMode2KEven"));
    add(new ScanBitmap(pages, SCAN_PAGE_2K_ODD, "PageScanMode2KOdd"));
    add(new ScanBitmap6LIgnoreH(pages, "PageScanMode6LLOW"));
    add(new ScanBitmap6LIgnoreL(pages, "PageScanMode6LHIGH"));
    add(new ScanBitmap(pages, SCAN_PAGE_FORMER_HALF, "PageScanModeFormerHalf"));
    add(new ScanBitmap(pages, SCAN_PAGE_AFTER_HALF, "PageScanModeAfterHalf"));
    add(new ScanBitmapFront2(pages, "PageScanModeFront2"));
    return 0;
}

int ScanBitmapFactory::tlcInit()
{
    const int pages = m_pagesPerBlock;
    add(new ScanBitmapTLCAllPage(pages, "TLCPageScanModeDefault(All)"));
    add(new ScanBitmapTLCBCPage(pages, "TLCBCPageScanMode"));
    add(new ScanBitmapTLCBPage(pages, "TLCBPageScanMode"));
    add(new ScanBitmapTLCABPage(pages, "TLCABPageScanMode"));
    add(new ScanBitmapTLCAPage(pages, "TLCAPageScanMode"));
    add(new ScanBitmapFront2(pages, "PageScanModeFront2"));
    return 0;
}

void ScanBitmapFactory::add(ScanBitmap* pattern)
{
    // The map is keyed by the mode each mask reports, so a later mask with the same mode replaces
    // an earlier one. The map's Sptr takes the newly allocated mask.
    m_patterns[pattern->getMode()] = Sptr<ScanBitmap>(pattern);
}

}  // namespace Tessor::usb
