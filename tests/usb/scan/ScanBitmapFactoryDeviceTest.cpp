// The pattern factory reads the block size and the flash kind from the device.
#include <gtest/gtest.h>

#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "usb/ops/UsbProduction.h"
#include "usb/profile/FlashInfo.h"
#include "usb/scan/ScanBitmapFactory.h"

namespace Tessor::usb {
namespace {

// A one-chip flash of 1024 blocks with 8 sectors per page; only the pages per block and the TLC
// flag vary, and the real block and page counts are not assigned here.
Sptr<FlashInfo> flash(int pagesPerBlock, bool tlc)
{
    Sptr<FlashInfo> info(new FlashInfo());
    info->setChipsPerDisk(1);
    info->getChipInfo()->BlockPerChip = 1024;
    info->getChipInfo()->PagePerBlock = pagesPerBlock;
    info->getChipInfo()->SectorPerPage = 8;
    info->getChipInfo()->TLC = tlc ? 1 : 0;
    return info;
}

TEST(ScanBitmapFactoryDevice, FollowsTheDevicesFlash)
{
    schema::UsbConfiguration::instance("");
    const struct {
        int pagesPerBlock;
        bool tlc;
        bool made;
        _SCAN_PAGE_MODE held;
    } cases[] = {
        {128, false, true, SCAN_PAGE_6L_LOW},
        {256, true, true, SCAN_PAGE_TLC_AB},
        {8, false, false, SCAN_PAGE_ALL},
        {96, true, false, SCAN_PAGE_TLC_ALL},
    };
    // Each case installs production again and builds a new device. A block of 8 pages and a
    // 96-page TLC block have no patterns, so create returns null for them.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pagesPerBlock << (c.tlc ? " TLC" : ""));
        Tessor::usb::installUsbProduction();
        schema::UsbDevice device(nullptr, 0, "UDISK-0");
        device.setFlashInfo(flash(c.pagesPerBlock, c.tlc));
        Sptr<ScanBitmapFactory> factory = ScanBitmapFactory::create(&device);
        ASSERT_EQ(c.made, bool(factory));
        if (c.made) {
            // The held pattern is sized to the device's block, and the factory keeps the device it
            // was made from.
            EXPECT_EQ(c.pagesPerBlock, factory->getScanBitmap(c.held)->getPagesPerBlock());
            EXPECT_EQ(&device, factory->getDevice());
        }
    }
}

}  // namespace
}  // namespace Tessor::usb
