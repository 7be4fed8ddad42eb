/*
 * Drives the page bitmap, the block bitmap and the flag table against a simulated flash. The tests
 * check the erase and program operations these write, as recorded in the device's operation log,
 * and the messages they log when faults are injected. Each test first calls replug, which plugs a
 * fresh flash folder with the given fault rules and rebuilds a page bitmap with known content and
 * four reserved pages. Tests take the log size before a step and use opsSince to see only the
 * operations that step issued. FlagTableOnDevice adds a flag table derived from that page bitmap
 * and placed at block 7.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/LogCapture.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/SimulatedDevice.h"
#include "platform/taval/Taval.h"
#include "usb/cmd/BitRange.h"
#include "usb/cmd/BlockBitmap.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/cmd/BlockSet.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/cmd/PageBitmap.h"

namespace Tessor::usb::test {
namespace {

using schema::BaseAddress;
using taval::OpKind;
using taval::OpRecord;

// One chip of 256 blocks, 64 pages per block and 4 sectors per page, so a block spans 256 sectors.
constexpr int kBlocks = 256;
constexpr int kPages = 64;
constexpr int kSectors = 4;
constexpr int kFlagBlock = 7;

// The simulated device again, with the geometry of these tests and the given
// fault rules. The page bitmap is stored in pages 0 and 1 of blocks 3 and 5.
class BitmapOnDevice : public SimulatedDevice {
protected:
    // Keeps this file's sector arithmetic in step with the fixture's own sector count.
    static_assert(kSectors == SECTORS);

    // Unplugs slot 0 and plugs a new flash described by the geometry keys merged with the fault
    // rules, then gives the device the same geometry and stores a new page bitmap.
    void replug(const std::string& faults)
    {
        ASSERT_EQ(hub->unplug(0), 0);
        hub->waitEventsDelivered();
        // Cleared before the plug so the check after it proves the new plug was delivered, rather
        // than seeing the old device.
        plugged() = nullptr;
        // a fresh flash each time
        const std::filesystem::path own = folder / ("bitmaps" + std::to_string(++plugs));
        test_support::DeviceKeys keys = test_support::faultRule(faults);
        keys.merge(test_support::DeviceKeys{{"Device.Chips", "1"},
                                            {"Device.BlocksPerChip", std::to_string(kBlocks)},
                                            {"Device.PagesPerBlock", std::to_string(kPages)}});
        describe(own, keys);
        std::string error;
        ASSERT_EQ(hub->plug(0, own.string(), &error), 0) << error;
        hub->waitEventsDelivered();
        ASSERT_NE(plugged().load(), nullptr);
        device->setDev(plugged().load());
        giveGeometry(1, kBlocks, kPages, kSectors);
        storePageBitmap();
    }

    // The page bitmap has one bit per page: 256*64/8 = 2048 bytes. A block set of 1 sector and 2
    // pages per block gives it 4 pages to fill. Those 4 pages are reserved in the order block 3
    // page 0, block 3 page 1, block 5 page 0, block 5 page 1, as children of the address.
    void storePageBitmap()
    {
        pages = Sptr<PageBitmap>(new PageBitmap(device));
        ASSERT_EQ(pages->getLength(), kBlocks * kPages / 8);
        Sptr<BlockSet> set0(new BlockSet(device, "Blockset"));
        set0->setSectorCount(1);
        set0->setPagesCountEveryBlock(2);
        ASSERT_TRUE(pages->storeInBlockSet(set0).ok());
        ASSERT_EQ(pages->getLengthOfPage(), 4);
        Sptr<BaseAddress> reserved(new BaseAddress(device, 3, 0, 0));
        for (int block : {3, 5}) {
            for (int page : {0, 1}) {
                reserved->addData(Sptr<BaseAddress>(new BaseAddress(device, block, page, 0)));
            }
        }
        pages->setAddress(reserved);
        // a recognisable content: a few blocks usable, one page of block 5 not
        for (int block : {3, 5, 9, 200}) {
            pages->releaseBlock(block);
        }
        // Bit 5*64+17 = 337, page 17 of block 5.
        BitRange::set(pages->getBitmap(), 5 * kPages + 17);
    }

    // Copies the whole log and drops its first entries; first must not exceed the log's size.
    std::vector<OpRecord> opsSince(size_t first)
    {
        std::vector<OpRecord> all = opLog();
        return std::vector<OpRecord>(all.begin() + static_cast<long>(first), all.end());
    }

    // Flat page index, e.g. block 5 page 1 is 5*64+1 = 321.
    static int pageNumber(int block, int page) { return block * kPages + page; }

    Sptr<PageBitmap> pages;
    int plugs = 0;
};

// Blocks 3 and 5 must each be erased once, and the four reserved pages programmed in reservation
// order, each operation covering one unit. The programmed addresses are sector addresses, e.g.
// block 3 page 1 is (3*64+1)*4 = 772.
TEST_F(BitmapOnDevice, PageBitmapErasesEachBlockOnceWritesItsPagesAndValidates)
{
    replug("");
    const size_t before = opLog().size();
    ASSERT_TRUE(pages->writeFlash(device).ok());
    std::vector<int64_t> erased;
    std::vector<int64_t> programmed;
    for (const OpRecord& op : opsSince(before)) {
        if (op.kind == OpKind::Erase) {
            // An erase's address is a sector address; dividing by 64*4 = 256 sectors per block
            // gives the block, e.g. 1280/256 = 5.
            erased.push_back(op.args[1] / (kPages * kSectors));
            EXPECT_EQ(op.args[2], 1);
        } else if (op.kind == OpKind::Program) {
            programmed.push_back(op.args[1]);
            EXPECT_EQ(op.args[2], 1);
        }
    }
    EXPECT_EQ(erased, (std::vector<int64_t>{3, 5}));
    const std::vector<int64_t> expectedPages = {pageNumber(3, 0) * kSectors, pageNumber(3, 1) * kSectors,
        pageNumber(5, 0) * kSectors, pageNumber(5, 1) * kSectors};
    EXPECT_EQ(programmed, expectedPages);
    EXPECT_TRUE(pages->validateFlash(device).ok());
}

// The same four places listed page by page (3/0, 5/0, 3/1, 5/1). Each block must still be erased
// only twice in all, so a block met a second time keeps the page already written to it.
TEST_F(BitmapOnDevice, PageBitmapBlockMetAgainKeepsItsPages)
{
    replug("");
    Sptr<BaseAddress> reserved(new BaseAddress(device, 3, 0, 0));
    for (int page : {0, 1}) {
        for (int block : {3, 5}) {
            reserved->addData(Sptr<BaseAddress>(new BaseAddress(device, block, page, 0)));
        }
    }
    pages->setAddress(reserved);
    const size_t before = opLog().size();
    ASSERT_TRUE(pages->writeFlash(device).ok());
    int erases = 0;
    for (const OpRecord& op : opsSince(before)) {
        erases += op.kind == OpKind::Erase ? 1 : 0;
    }
    EXPECT_EQ(erases, 2);
    EXPECT_TRUE(pages->validateFlash(device).ok());
}

TEST_F(BitmapOnDevice, PageBitmapFaultsOnTheFlashFailTheStep)
{
    struct Case {
        std::string faults;
        bool written;
        bool validated;
        const char* line;
    };
    // Changing page 321 (block 5, page 1), the fourth reserved page, lets the write succeed but
    // fails validation naming page No. 3. An erase failure on block 5 or a program failure on
    // block 3 page 1 fails the write, and validation too.
    const Case cases[] = {
        {"ChangedPages=" + std::to_string(pageNumber(5, 1)), true, false, "Page Bitmap on No. 3 page validate failed"},
        {"EraseFailBlocks=5", false, false, "Erase Block on 5 for Page Bitmap of device UDISK-0 Failed"},
        {"ProgramFailPages=" + std::to_string(pageNumber(3, 1)), false, false, "Write Page Bitmap to Flash failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        replug(c.faults);
        // Created after replug, so only messages from this write and validation are captured.
        test_support::LogCapture log(Tessor::schema::LOG_ERR);
        EXPECT_EQ(pages->writeFlash(device).ok(), c.written);
        EXPECT_EQ(pages->validateFlash(device).ok(), c.validated);
        EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
    }
}

// With only three of the four reserved pages given, the write fails before any erase or program
// reaches the flash.
TEST_F(BitmapOnDevice, PageBitmapNeedsAllItsPagesReserved)
{
    replug("");
    Sptr<BaseAddress> reserved = pages->getAddress();
    Sptr<BaseAddress> shortOfOne(new BaseAddress(device, 3, 0, 0));
    for (int i = 0; i < 3; ++i) {
        shortOfOne->addData(reserved->getData(i));
    }
    pages->setAddress(shortOfOne);
    const size_t before = opLog().size();
    EXPECT_FALSE(pages->writeFlash(device).ok());
    EXPECT_TRUE(opsSince(before).empty());
}

// Block 4 is marked bad, and the sector bitmap image is given a place at block 250 page 0. Block 9
// is allocated as the block bitmap's own place and erased before writing. The written sector
// starts with an 8-byte marker, followed by a 32-bit little-endian sector address, 4 zero bytes
// and then one bit per block.
TEST_F(BitmapOnDevice, BlockBitmapSectorPointsAtTheSectorBitmapImage)
{
    replug("");
    SectorBitmap sectors(device, "SectorBitmap");
    sectors.setAsBad(4);
    Sptr<BlockBitmap> blocks = sectors.getBlockBitmap();
    blocks->judgeBlocks(0);
    Sptr<BaseAddress> image(new BaseAddress(device, 250, 0, 0));
    image->addData(Sptr<BaseAddress>(new BaseAddress(device, 250, 0, 1)));
    sectors.setAddress(image);
    Sptr<BaseAddress> own = blocks->allocateAddresses(9);
    ASSERT_TRUE(own);
    ASSERT_EQ(device->eraseOneBlock(own), 0);

    EXPECT_TRUE(blocks->writeFlash(device).ok());
    // The bitmap's dump goes beside the run's log.
    EXPECT_EQ(usbGetFileSize(Tessor::schema::UsbConfiguration::instance()->getOutputPath("BlockBitmap").c_str()),
              kBlocks / 8);

    const unsigned char* sector = device->readFlashSectors(own, 1);
    ASSERT_NE(sector, nullptr);
    const unsigned char magic[] = {0xA6, 0x6A, 0xA6, 0x6A, 0xA6, 0x6A, 0xA6, 0x6A};
    EXPECT_EQ(0, std::memcmp(sector, magic, sizeof magic));
    // The image's added place, block 250 page 0 sector 1: (250*64+0)*4+1 = 64001.
    const uint32_t header = (250 * kPages) * kSectors + 1;
    EXPECT_EQ(sector[8] | sector[9] << 8 | sector[10] << 16 | uint32_t(sector[11]) << 24, header);
    EXPECT_EQ(sector[12] | sector[13] | sector[14] | sector[15], 0);
    // Bits run from the lowest bit of each byte: 0x10 is bit 4, and 0x02 in the second byte is bit
    // 1, i.e. block 8+1.
    EXPECT_EQ(sector[16], 0x10);   // block 4
    EXPECT_EQ(sector[17], 0x02);   // block 9, its own place
}

// makeTable builds a flag table over the fixture's page bitmap, updates it from the device and
// places it at block 7, page 0, sector 0.
class FlagTableOnDevice : public BitmapOnDevice {
protected:
    Sptr<FlagPageBitmap> makeTable()
    {
        Sptr<FlagPageBitmap> table(new FlagPageBitmap(pages));
        EXPECT_TRUE(table->update(device).ok());
        table->setAddress(Sptr<BaseAddress>(new BaseAddress(device, kFlagBlock, 0, 0)));
        return table;
    }
};

TEST_F(FlagTableOnDevice, RepeatsThePageBitmapBlocksWritesAndValidates)
{
    replug("");
    Sptr<FlagPageBitmap> table = makeTable();
    const unsigned char* sector = table->getBitmap();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sector[i], i == 8 + 2 ? 0x02 : 0x00) << i;  // block 3, then block 5 with page 17 unusable
    }
    ASSERT_EQ(device->eraseOneBlock(table->getAddress()), 0);
    ASSERT_TRUE(table->writeFlash(device).ok());
    EXPECT_TRUE(table->validateFlash(device).ok());

    // The sector on the flash changes: validation sees it.
    std::vector<unsigned char> other(sector, sector + 512);
    other[100] ^= 0x40;
    ASSERT_EQ(device->eraseOneBlock(table->getAddress()), 0);
    ASSERT_EQ(device->writeFlashSectors(table->getAddress(), 1, other.data()), 0);
    test_support::LogCapture log(Tessor::schema::LOG_ERR);
    EXPECT_FALSE(table->validateFlash(device).ok());
    EXPECT_NE(log.text().find("Flag Table on"), std::string::npos);
}

// A table built from a raw sector is named "FlagPageBitmap(r)", takes the device's page bitmap and
// holds the sector's 512 bytes unchanged. With a null sector it holds 512 bytes of 0xFF and logs a
// warning.
TEST_F(FlagTableOnDevice, TableReadBackFromTheFlashTakesTheSectorAsItIs)
{
    replug("");
    // Needed so the table read back later finds this same page bitmap on the device.
    device->setPageBitmap(pages);
    Sptr<FlagPageBitmap> table = makeTable();
    ASSERT_EQ(device->eraseOneBlock(table->getAddress()), 0);
    ASSERT_TRUE(table->writeFlash(device).ok());
    const unsigned char* sector = device->readFlashSectors(table->getAddress(), 1);
    ASSERT_NE(sector, nullptr);
    const std::vector<unsigned char> stored(sector, sector + 512);

    FlagPageBitmap readBack(device, stored.data());
    EXPECT_STREQ(readBack.getName(), "FlagPageBitmap(r)");
    EXPECT_TRUE(readBack.getPageBitmap() == pages);
    EXPECT_EQ(std::vector<unsigned char>(readBack.getBitmap(), readBack.getBitmap() + 512), stored);
    readBack.setAddress(table->getAddress());
    EXPECT_TRUE(readBack.validateFlash(device).ok());

    test_support::LogCapture log(Tessor::schema::LOG_WARN);
    FlagPageBitmap nothingRead(device, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(nothingRead.getBitmap(), nothingRead.getBitmap() + 512),
              std::vector<unsigned char>(512, 0xFF));
    EXPECT_NE(log.text().find("raw data for FlagPageBitmap(r) is NULL"), std::string::npos) << log.text();
}

TEST_F(FlagTableOnDevice, FailedWriteIsReported)
{
    // Page 7*64+0 = 448 is the table's place, so its one program fails.
    replug("ProgramFailPages=" + std::to_string(pageNumber(kFlagBlock, 0)));
    Sptr<FlagPageBitmap> table = makeTable();
    test_support::LogCapture log(Tessor::schema::LOG_ERR);
    EXPECT_FALSE(table->writeFlash(device).ok());
    EXPECT_NE(log.text().find("Write Flag Bitmap on 7 of device UDISK-0 failed"), std::string::npos);
}

// Neither a table with no address nor one built over a page bitmap with no address can write,
// validate or update, and none of them issue any flash operation.
TEST_F(FlagTableOnDevice, WithoutAddressesNothingIsWrittenOrRead)
{
    replug("");
    Sptr<FlagPageBitmap> table(new FlagPageBitmap(pages));
    const size_t before = opLog().size();
    EXPECT_FALSE(table->writeFlash(device).ok());
    EXPECT_FALSE(table->validateFlash(device).ok());
    Sptr<PageBitmap> unplaced(new PageBitmap(device));
    EXPECT_FALSE(FlagPageBitmap(unplaced).update(device).ok());
    EXPECT_TRUE(opsSince(before).empty());
}

}  // namespace
}  // namespace Tessor::usb::test
