/*
 * Tests that a SectorBitmap built for a device takes its flash geometry, scan priority and plane
 * layout from that device. The fixture's identify installs a FlashInfo and a fresh ConfigInfo on
 * the device before each bitmap is built. The tests then mark bad sectors through the shared
 * bitmap helpers and check the resulting block bitmap, the plane views or address conversion.
 */
#include <gtest/gtest.h>

#include "BitmapFixture.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/DeviceFixture.h"
#include "schema/device/PlaneInfo.h"
#include "schema/device/ScanConfig.h"
#include "usb/cmd/BlockBitmap.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::usb::test {
namespace {

using schema::BaseAddress;

// Bitmaps built for a device take its flash, its scan priority and its planes.
class BitmapDeviceSettings : public DeviceFixture {
protected:
    // The flash counts as TLC whenever the real block or page count differs from the nominal one:
    // 4096 blocks with 4000 real gives TLC=1. The settings are kept in a member so a test can
    // change them after the device has taken them.
    void identify(int chips, int blocks, int realBlocks, int pages, int realPages, int sectors, int priority)
    {
        Sptr<FlashInfo> flash(new FlashInfo());
        flash->setChipsPerDisk(chips);
        _FLASH_CHIP_INFO* chip = flash->getChipInfo();
        chip->BlockPerChip = blocks;
        chip->PagePerBlock = pages;
        chip->SectorPerPage = sectors;
        chip->TLC = realBlocks != blocks || realPages != pages ? 1 : 0;
        chip->RealBlockPerChip = realBlocks;
        chip->RealPagePerBlock = realPages;
        device->setFlashInfo(flash);
        settings = Sptr<schema::ConfigInfo>(new schema::ConfigInfo());
        settings->getScanConfig()->setScanPriority(priority);
        EXPECT_TRUE(device->setConfigInfo(settings).ok());
    }

    Sptr<schema::ConfigInfo> settings;
};

TEST_F(BitmapDeviceSettings, TlcFlashMarksExactlyTheAbsentBlocksOfEveryChip)
{
    struct Case {
        int chips, blocks, realBlocks;
    } cases[] = {{1, 4096, 4000}, {2, 64, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.realBlocks);
        identify(c.chips, c.blocks, c.realBlocks, 128, 94, 16, 0);
        SectorBitmap bitmap(device, "SectorBitmap");
        ASSERT_TRUE(bitmap.getGeometry().tlc);
        // For {2, 64, 61} this is 1*64+2 = 66, block 2 of chip 1, which is below 61 and so a real
        // block.
        const int badBlock = (c.chips - 1) * c.blocks + 2;  // a real block of the last chip
        markBad(bitmap, badBlock, 10, 3);
        ASSERT_TRUE(bitmap.update(device).ok());
        Sptr<BlockBitmap> blocks = bitmap.getBlockBitmap();
        for (int g = 0; g < c.chips * c.blocks; ++g) {
            // A block is absent when its index within its chip is at or past the real count: with
            // 64 blocks and 61 real, blocks 61..63 of each chip.
            const bool absent = g % c.blocks >= c.realBlocks;
            ASSERT_EQ(blocks->isBad(g), absent || g == badBlock) << g;
        }
        // the absent blocks are not counted as bad
        EXPECT_EQ(blocks->getValideBlocks(), c.chips * c.blocks - 1);
    }
}

// At priority 3 a bad sector on page 30 does not make block 4 bad and is cleared from it, while a
// bad sector on page 0 does make block 5 bad.
TEST_F(BitmapDeviceSettings, ScanPriorityOfTheRunDecides)
{
    identify(1, 16, 16, 64, 64, 8, 3);
    SectorBitmap bitmap(device, "SectorBitmap");
    markBad(bitmap, 4, 30, 0);
    markBad(bitmap, 5, 0, 7);
    ASSERT_TRUE(bitmap.update(device).ok());
    EXPECT_FALSE(bitmap.getBlockBitmap()->isBad(4));
    EXPECT_EQ(badInBlock(bitmap, 4), 0);
    EXPECT_TRUE(bitmap.getBlockBitmap()->isBad(5));
}

TEST_F(BitmapDeviceSettings, PlanesOfTheDeviceDriveViewsAndAddresses)
{
    identify(1, 16, 16, 64, 64, 4, 0);
    // With this plane layout, the sector marked in block 3 shows up under block 1 in the
    // multi-plane view and is back at block 3 in the single-plane view.
    EXPECT_TRUE(device->setCurrentPlaneInfo(Sptr<schema::PlaneInfo>(new schema::PlaneInfo(1, 1, 2))));
    SectorBitmap bitmap(device, "SectorBitmap");
    markBad(bitmap, 3, 2, 1);
    ASSERT_TRUE(bitmap.setToMultiPlane(device).ok());
    EXPECT_TRUE(isBad(bitmap, 1, 2, 1));
    bitmap.setToSinglePlane(device);
    EXPECT_TRUE(isBad(bitmap, 3, 2, 1));
    EXPECT_FALSE(isBad(bitmap, 1, 2, 1));

    Sptr<BaseAddress> source(new BaseAddress(device, 5, 7, 0));
    Sptr<BaseAddress> target(new BaseAddress(device, 5, 7, 0));
    bitmap.convertAddress(device, target, source);
    EXPECT_EQ(target->getBlockNo(), 5);   // single-plane layout: unchanged
    // In block mode, converting block 5 page 7 gives block 10 page 14.
    settings->setBlockMode(true);
    bitmap.convertAddress(device, target, source);
    EXPECT_EQ(target->getBlockNo(), 10);
    EXPECT_EQ(target->getPageNo(), 14);
}

}  // namespace
}  // namespace Tessor::usb::test
