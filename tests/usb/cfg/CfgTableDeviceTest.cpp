// A device's configuration table built from the run settings and taken
// through the simulated controller: into its RAM, onto its flash, read back
// by the controller's own parser, and rebuilt from a device that has one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/taval/ConfigTableSector.h"
#include "support/LogCapture.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/SimulatedDevice.h"
#include "schema/device/VersionInfo.h"
#include "HexBytes.h"
#include "usb/cfg/CfgTable.h"
#include "usb/profile/uniSerialNO.h"
#include "usb/cfg/CfgTableIndex.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/task/init/CfgTableAccess.h"

using namespace Tessor::usb;
using Tessor::schema::BaseAddress;
using Tessor::schema::ConfigInfo;
using Tessor::schema::PartInfo;
using Tessor::schema::ScanConfig;
using Tessor::schema::UsbConfiguration;
using Tessor::taval::OpKind;

namespace {

// Two partitions of 3000 and 1000 sectors; the configured capacity is their sum, 4000.
constexpr uint32_t kPart0 = 3000;
constexpr uint32_t kPart1 = 1000;

// Prints chip:block:page:sector, or none for a null address, so address checks fail with readable
// text.
std::string hexAddress(const Sptr<BaseAddress>& a)
{
    if (!a) {
        return "none";
    }
    return std::to_string(a->getChipNo()) + ":" + std::to_string(a->getBlockNo()) + ":" +
           std::to_string(a->getPageNo()) + ":" + std::to_string(a->getSectorNo());
}

class TableDevice : public SimulatedDevice, public ::testing::WithParamInterface<const char*> {
protected:
    // Fixtures with a fixed chip set pass it here, so GetParam is called only for the
    // parameterized suites.
    explicit TableDevice(const char* chipSet = nullptr) { variant = chipSet ? chipSet : GetParam(); }

    void SetUp() override
    {
        SimulatedDevice::SetUp();
        // Every table written is also saved beside the run's log.
        UsbConfiguration::instance()->setLogFilename((folder / "station.log").string());
        UsbConfiguration::instance()->setChipSet(variant);
        Sptr<ConfigInfo> run(new ConfigInfo());
        run->setScanConfig(Sptr<ScanConfig>(new ScanConfig(nullptr, "ScanConfig")));
        // This code is wider than 16 bits; only its low 16 bits, 0x2B3C, come back when the table
        // is adopted.
        run->setVendorCode(0x1A2B3C);
        run->setProductCode(0x4D5E);
        run->setVendorString("Vendor12");
        run->setProductString("Product Name");
        run->setSnMode(Tessor::schema::SN_MODE_FIXED);
        run->setSerialNoLabel("LBL");
        // With the fixed serial mode and label LBL, the adopted table gives LBL04030201, the
        // number padded to eight digits.
        run->setSerialNumbers(Sptr<Tessor::schema::uniSerialNO>(new Tessor::schema::uniSerialNO(4030201)));
        run->setPassword("secret");
        // The real capacity is the whole simulated flash.
        run->setRealCapacity(CHIPS * BLOCKS * PAGES * SECTORS);
        run->setConfigCapacity(kPart0 + kPart1);
        for (uint32_t capacity : {kPart0, kPart1}) {
            run->addPartInfo(Sptr<PartInfo>(new PartInfo(static_cast<int>(capacity))));
        }
        EXPECT_TRUE(device->setConfigInfo(run).ok());
    }

    // The table is registered on the device, so the writers and adoptCfgTable see it as the
    // device's current table.
    Sptr<CfgTable> newTable(CFG_TABLE_TYPE_T type)
    {
        Sptr<CfgTable> table(new CfgTable(device, "ConfigTable", type));
        device->setCfgTable(table);
        return table;
    }

    // As a run fills a table: its settings, then laid out for the device.
    static void fill(CfgTable& table, Tessor::schema::UsbDevice* device)
    {
        EXPECT_TRUE(table.takeRunSettings().ok());
        EXPECT_TRUE(table.finish(device).ok());
    }

    std::vector<uint8_t> image(CfgTable& table)
    {
        // Serializes into the largest image room and cuts the vector to the bytes written. It then
        // writes the checksum in place, giving the bytes the controller is expected to hold.
        std::vector<uint8_t> bytes(CfgTable::kImageRoom, 0);
        bytes.resize(table.serialize(bytes.data()));
        table.checkSum(bytes.data());
        return bytes;
    }

    int programs()
    {
        int n = 0;
        // Counts only program operations in the simulator's op log.
        for (const Tessor::taval::OpRecord& r : opLog()) {
            n += r.kind == OpKind::Program ? 1 : 0;
        }
        return n;
    }

    // Sector 0 of the given block and page on the test device.
    Sptr<BaseAddress> at(int block, int page) { return Sptr<BaseAddress>(new BaseAddress(device, block, page, 0)); }
};

using RamDownload = TableDevice;

TEST_P(RamDownload, TablesOfTypes0And1ReachTheControllerRamAndNotTheFlash)
{
    // Types 0 and 1 both go to the controller's RAM, which must match the serialized, checksummed
    // image byte for byte.
    for (CFG_TABLE_TYPE_T type : {CFG_TABLE_DEFAULT, CFG_TABLE_DOWNLOADING}) {
        Sptr<CfgTable> table = newTable(type);
        fill(*table, device);
        ASSERT_TRUE(table->writeFlash(device).ok());
        const std::vector<uint8_t> ram = hub->device(0)->ramTable();
        EXPECT_TRUE(Tessor::taval::isValidTable(ram.data()));
        EXPECT_EQ(image(*table), ram);
    }
    // Neither write programmed a flash page.
    EXPECT_EQ(0, programs());
    // The 512-byte copy is saved in the log folder set in SetUp.
    EXPECT_EQ(512, static_cast<int>(std::filesystem::file_size(folder / "0_ConfigTable")));
    EXPECT_FALSE(std::filesystem::exists("0_ConfigTable")) << "left in the working folder";

    // The controller serves the LUNs the run settings asked for.
    const Tessor::taval::RamLunTable units = hub->device(0)->ramUnits();
    EXPECT_EQ(units.slot[0].capacity, kPart0);
    EXPECT_EQ(units.slot[1].capacity, kPart1);
    // Unit 1 starts where unit 0's 3000 sectors end; unit 2 is empty and lastLun is 1.
    EXPECT_EQ(units.slot[1].start, units.slot[0].start + kPart0);
    EXPECT_EQ(units.slot[2].capacity, 0u);
    EXPECT_EQ(units.lastLun, 1);
}

TEST_P(RamDownload, CorruptedChecksumIsRefusedAndTheRamKeepsItsTable)
{
    Sptr<CfgTable> table = newTable(CFG_TABLE_DOWNLOADING);
    // An unfilled table is written first, so the RAM holds a known table to compare against.
    ASSERT_TRUE(table->writeFlash(device).ok());
    const std::vector<uint8_t> before = hub->device(0)->ramTable();
    std::vector<uint8_t> bad = image(*table);
    // The bit is flipped after the checksum was written, so the image no longer checks.
    // writeConfigTable2Ram returns -1 and the RAM is left as it was.
    bad[200] ^= 0x10;
    EXPECT_EQ(-1, device->writeConfigTable2Ram(bad.data()));
    EXPECT_EQ(before, hub->device(0)->ramTable());
}

TEST_P(RamDownload, ScanAndHighFormatTablesShowTheControllerOneUnit)
{
    if (variant == "6706") {
        GTEST_SKIP() << "6706 keeps its LUNs around a scan and for the high format";
    }
    Sptr<CfgTable> table = newTable(CFG_TABLE_DOWNLOADING);
    fill(*table, device);
    // After update4HighFormat the controller sees one unit of type 0x80 covering the 4000
    // configured sectors; after update4Scan with false, one unit covering the whole flash.
    table->update4HighFormat(device);
    ASSERT_TRUE(table->writeFlash(device).ok());
    Tessor::taval::RamLunTable units = hub->device(0)->ramUnits();
    EXPECT_EQ(0, units.lastLun);
    EXPECT_EQ(kPart0 + kPart1, units.slot[0].capacity);
    EXPECT_EQ(0x80, units.slot[0].diskType);

    ASSERT_TRUE(table->update4Scan(device, false).ok());
    ASSERT_TRUE(table->writeFlash(device).ok());
    units = hub->device(0)->ramUnits();
    EXPECT_EQ(static_cast<uint32_t>(CHIPS * BLOCKS * PAGES * SECTORS), units.slot[0].capacity);
}

INSTANTIATE_TEST_SUITE_P(Variants, RamDownload,
                         ::testing::Values("6706", "6716", "6716V31", "6716V32", "6726", "6605"));

using FlashTable = TableDevice;

// A device table on block 5, page 3; the flag table on page 2 and two code
// pages on pages 4 and 5 of block 6, the build information on page 9 of block 5.
void placeSystemPages(CfgTable& table)
{
    CodeCtrl& code = table.getCodeCtrl()->record();
    code.wCfgTblBlkAddr = 5;
    code.bCfgTblPage = 3;
    // Page numbers past the table's block count on from page 0 of block 5 at 16 pages a block, so
    // 16 + 2 is block 6, page 2.
    code.bFlagTblPage = 16 + 2;
    std::fill(code.wExtCodePage, code.wExtCodePage + CodeCtrl::kExtCodePages, 0xFFFF);
    code.wExtCodePage[0] = 16 + 4;
    code.wExtCodePage[1] = 16 + 5;
    // Two chip enables; the adopted disk info reports 2 × BLOCKS × PAGES × SECTORS sectors.
    code.bCeCount = 2;
    FlashCtrl& flash = table.getFlashCtrl()->record();
    flash.bBlockPerChipExp = 6;
    flash.wPagesPerBlock = 16;
    flash.bSectorsPerPage = 4;
    flash.Chip1Sel2 = 1;
}

TEST_P(FlashTable, DeviceTableIsWrittenReadBackByTheControllerAndRebuiltInUserMode)
{
    Sptr<CfgTable> table = newTable(CFG_TABLE_DEVICE);
    fill(*table, device);
    placeSystemPages(*table);
    table->setAddress(at(5, 3));
    table->getBuildInfo()->setAddress(at(5, 9));
    ASSERT_TRUE(table->getBuildInfo()->writeFlash(device).ok());
    const std::vector<uint8_t> flags(512, 0);
    // Fills the flag-table page the code record points to with one sector of zeros.
    ASSERT_EQ(0, device->writeFlashSectors(at(6, 2), 1, flags.data()));
    ASSERT_TRUE(table->writeFlash(device).ok());
    // The build information lies 9 − 3 = 6 pages after the table, within block 5.
    EXPECT_EQ(6, table->getPageOffset4Build());
    ASSERT_TRUE(table->validateFlash(device).ok());
    // A device table goes only to flash; the controller's RAM stays empty.
    EXPECT_TRUE(hub->device(0)->ramTable().empty());
    const std::vector<uint8_t> written = image(*table);

    replug();
    // After a replug the controller boots from the table's sector, (5 × PAGES + 3) × SECTORS.
    EXPECT_EQ(hub->device(0)->bootSector(), (5 * PAGES + 3) * SECTORS);
    const unsigned char* block = device->readVersionInfo();
    ASSERT_NE(block, nullptr);
    // Compared from byte 8 on: the rest of the version block must be the sector as written.
    EXPECT_TRUE(std::equal(written.begin() + 8, written.begin() + 512, block + 8));

    // In user mode the table is taken from the version block, and the device's addresses and run
    // settings are rebuilt from it.
    UsbConfiguration::instance()->setCurrentFunction(Tessor::schema::FUNCTION_USER);
    ASSERT_TRUE(adoptCfgTable(device, block));
    Sptr<CfgTable> read = device->getCfgTable();
    EXPECT_EQ(CFG_TABLE_DEVICE, read->getType());
    EXPECT_EQ(hexAddress(at(5, 3)), hexAddress(read->getAddress()));
    // 6605 finds its code through an index of its own.
    if (variant != "6605") {
        Sptr<BaseAddress> code = device->getExternalCode()->getAddress();
        ASSERT_TRUE(code);
        ASSERT_EQ(2, code->getCount());
        EXPECT_EQ(hexAddress(at(6, 4)), hexAddress(Sptr<BaseAddress>(code->getData(0))));
        EXPECT_EQ(hexAddress(at(6, 5)), hexAddress(Sptr<BaseAddress>(code->getData(1))));
    }
    EXPECT_EQ(hexAddress(at(6, 2)), hexAddress(device->getFlagBitmap()->getAddress()));
    EXPECT_EQ(hexAddress(at(5, 9)), hexAddress(read->getBuildInfo()->getAddress()));
    EXPECT_EQ(2 * BLOCKS * PAGES * SECTORS, device->getDiskInfo()->getTotalSectors());

    Sptr<ConfigInfo> run = device->getConfigInfo();
    EXPECT_EQ(0x2B3C, run->getVendorCode());  // its low 16 bits
    EXPECT_EQ(0x4D5E, run->getProductCode());
    EXPECT_EQ("Vendor12", run->getVendorString());
    EXPECT_EQ("Product Name", run->getProductString());
    EXPECT_EQ(std::string("LBL") + "04030201", run->getSerialNoLabel());
    EXPECT_EQ("secret", run->getPassword());
    ASSERT_EQ(2, run->getPartCount());
    EXPECT_EQ(kPart0, run->getPartInfo(0)->getCapacity());
    EXPECT_EQ(kPart1, run->getPartInfo(1)->getCapacity());
}

// A table whose flash record describes no flash is not taken: its pages
// would be looked for, and its units laid out, by a geometry of no device.
TEST_P(FlashTable, TableOfNoFlashIsNotAdopted)
{
    struct Case {
        const char* name;
        std::function<void(CfgTable&)> spoil;
    };
    // Each case spoils one field of an otherwise valid table. checkCfgTable still passes, so the
    // refusal comes from adoptCfgTable alone.
    const std::vector<Case> cases = {
        {"no pages", [](CfgTable& t) { t.getFlashCtrl()->record().wPagesPerBlock = 0; }},
        {"no sectors", [](CfgTable& t) { t.getFlashCtrl()->record().bSectorsPerPage = 0; }},
        {"no chips", [](CfgTable& t) { t.getCodeCtrl()->record().bCeCount = 0; }},
        {"2^40 blocks", [](CfgTable& t) { t.getFlashCtrl()->record().bBlockPerChipExp = 40; }},
        {"more sectors than an int numbers",
         [](CfgTable& t) {
             // 2^16 blocks × 1024 pages × 64 sectors is 2^32 sectors, past any int.
             t.getFlashCtrl()->record().bBlockPerChipExp = 16;
             t.getFlashCtrl()->record().wPagesPerBlock = 1024;
             t.getFlashCtrl()->record().bSectorsPerPage = 64;
         }},
        // 65536 blocks fit, the 66046 its fields can name do not.
        {"blocks it can name past an int",
         [](CfgTable& t) {
             // 65536 × 1023 × 32 is 2145386496, under 2^31; 66046 × 1023 × 32 is 2162081856, over
             // it.
             t.getFlashCtrl()->record().bBlockPerChipExp = 16;
             t.getFlashCtrl()->record().wPagesPerBlock = 1023;
             t.getFlashCtrl()->record().bSectorsPerPage = 32;
             t.getCodeCtrl()->record().wCfgTblBlkAddr = 0xFFFF;
         }},
    };
    UsbConfiguration::instance()->setCurrentFunction(Tessor::schema::FUNCTION_USER);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller boots no such table: the version block carries it.
        Sptr<CfgTable> table = newTable(CFG_TABLE_DEVICE);
        fill(*table, device);
        placeSystemPages(*table);
        c.spoil(*table);
        const std::vector<uint8_t> block = image(*table);
        ASSERT_TRUE(Tessor::schema::VersionInfo(block.data()).checkCfgTable());
        EXPECT_FALSE(adoptCfgTable(device, block.data()));
        // Refused, the device keeps the table newTable gave it.
        EXPECT_EQ(table, device->getCfgTable());
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, FlashTable, ::testing::Values("6716", "6716V31", "6726", "6605"));

// A 6716V31 on triple-level-cell flash: 256 pages a block, 192 of them real.
class TlcFlash : public TableDevice {
protected:
    // Pages per block of this fixture, passed to programmedSince so logged operations read as
    // block:page.
    static constexpr int kPages = 256;

    TlcFlash() : TableDevice("6716V31")
    {
        extraKeys = {{"Device.PagesPerBlock", "256"}, {"Device.RealPagesPerBlock", "192"}};
    }

    void SetUp() override
    {
        TableDevice::SetUp();
        giveGeometry(CHIPS, BLOCKS, kPages, SECTORS);
        // Marks the chip as TLC with 192 real pages, to agree with the simulator keys.
        device->getFlashInfo()->getChipInfo()->TLC = 1;
        device->getFlashInfo()->getChipInfo()->RealPagePerBlock = 192;
    }
};

// Every system-area writer here writes a free partner page before its own
// page; a partner that holds a system page of the device is left alone.
TEST_F(TlcFlash, PartnerPageIsWrittenFirstUnlessASystemPageSitsThere)
{
    Sptr<CfgTable> table = newTable(CFG_TABLE_DEVICE);
    fill(*table, device);
    Sptr<Tessor::usb::AllocatAddress> set(new Tessor::usb::AllocatAddress());
    // The flag table at block 7, page 6 is added to the device's allocation, so the writers see
    // that page as a system page.
    set->setFlagTableAddress(at(7, 6));
    device->getAllocatAddress()->addData(Sptr<Tessor::schema::BaseData>(set));
    struct Case {
        const char* writer;
        int block, page;
        std::vector<std::string> pages;
    };
    // Each case lists the pages programmed, in order. A table at 5:10 programs its partner 5:6
    // first; at 7:10 the partner 7:6 holds the flag table and is skipped; 6:9 has no partner. The
    // index and build writers follow the same rule.
    const Case cases[] = {
        {"table", 5, 10, {"5:6", "5:10"}},
        {"table", 7, 10, {"7:10"}},  // the flag table sits on its partner
        {"table", 6, 9, {"6:9"}},     // a page without partner
        {"table", 6, 191, {"6:189", "6:191"}},
        {"index", 8, 10, {"8:6", "8:10"}},
        {"build", 9, 4, {"9:1", "9:4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.writer) + " at " + std::to_string(c.block) + ":" + std::to_string(c.page));
        // Only programs after this point of the op log are compared.
        const size_t before = opLog().size();
        if (std::string(c.writer) == "table") {
            table->setAddress(at(c.block, c.page));
            ASSERT_TRUE(table->writeFlash(device).ok());
            EXPECT_TRUE(table->validateFlash(device).ok());
        } else if (std::string(c.writer) == "index") {
            CfgTableIndex index(device);
            // The index takes a container of copy addresses; here it holds one.
            Sptr<BaseAddress> copies(new BaseAddress(device, 0, 0, 0));
            copies->addData(Sptr<Tessor::schema::BaseData>(at(c.block, c.page)));
            index.setAddress(copies);
            ASSERT_TRUE(index.writeFlash(device).ok());
            EXPECT_TRUE(index.validateFlash(device).ok());
        } else {
            table->getBuildInfo()->setAddress(at(c.block, c.page));
            ASSERT_TRUE(table->getBuildInfo()->writeFlash(device).ok());
        }
        EXPECT_EQ(c.pages, programmedSince(before, kPages));
    }
    // Both copies of the table hold the same sector.
    const unsigned char* read = device->readFlashSectors(at(5, 6), 1);
    ASSERT_NE(read, nullptr);
    const std::vector<uint8_t> partner(read, read + 512);
    read = device->readFlashSectors(at(5, 10), 1);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(std::equal(partner.begin(), partner.end(), read));
    // The partner copy is itself a valid table.
    EXPECT_TRUE(Tessor::taval::isValidTable(partner.data()));
}

// A 6716 whose flash changes a bit in what it returns of the table's page
// (block 5, page 3) and of block 7's page 0, and fails to program block 8's page 0.
class FaultyFlash : public TableDevice {
protected:
    FaultyFlash() : TableDevice("6716")
    {
        // Page numbers are counted across the whole device. Block 5 page 3 and block 7 page 0 read
        // back with a changed bit, and block 8 page 0 fails to program.
        extraKeys = {{"Faults.ChangedPages", std::to_string(5 * PAGES + 3) + "," + std::to_string(7 * PAGES)},
                     {"Faults.ProgramFailPages", std::to_string(8 * PAGES)}};
    }

    // A container of page 0 of each listed block, the form CfgTableIndex takes as its copy
    // addresses.
    Sptr<BaseAddress> pages(std::initializer_list<int> blocks)
    {
        Sptr<BaseAddress> container(new BaseAddress(device, 0, 0, 0));
        for (int b : blocks) {
            container->addData(Sptr<Tessor::schema::BaseData>(at(b, 0)));
        }
        return container;
    }
};

TEST_F(FaultyFlash, TableReadBackIsComparedWithTheTableAsItIsLaidOut)
{
    Sptr<CfgTable> table = newTable(CFG_TABLE_DEVICE);
    fill(*table, device);
    table->setAddress(at(4, 1));
    ASSERT_TRUE(table->writeFlash(device).ok());
    // validateFlash compares the page read back with the table as now laid out, so a repeat fill
    // must give the same bytes.
    fill(*table, device);
    EXPECT_TRUE(table->validateFlash(device).ok()) << "laid out again, the table is the one written";
    device->getConfigInfo()->setProductString("Another");
    // New run settings change the laid-out table, so the same flash page no longer matches.
    ASSERT_TRUE(table->takeRunSettings().ok());
    EXPECT_FALSE(table->validateFlash(device).ok()) << "another run's table";

    table->setAddress(at(5, 3));
    ASSERT_TRUE(table->writeFlash(device).ok());
    // Block 5, page 3 returns a changed bit, so the write succeeds but the check fails.
    EXPECT_FALSE(table->validateFlash(device).ok());
    table->setAddress(at(9, 0));
    EXPECT_FALSE(table->validateFlash(device).ok()) << "nothing written there";
}

TEST_F(FaultyFlash, IndexRecordCopiesAreWrittenAndEveryOneChecked)
{
    Sptr<CfgTable> table = newTable(CFG_TABLE_DEVICE);
    // The index record holds the table's address, so the table needs one even though it is never
    // written.
    table->setAddress(at(5, 3));
    CfgTableIndex index(device);
    index.setAddress(pages({6, 10}));
    const int before = programs();
    ASSERT_TRUE(index.writeFlash(device).ok());
    // Two copies take one program each; the last program covers kSectors sectors.
    EXPECT_EQ(2, programs() - before);
    const std::vector<Tessor::taval::OpRecord> log = opLog();
    EXPECT_EQ(CfgTableIndex::kSectors, log.back().args[2]);
    EXPECT_TRUE(index.validateFlash(device).ok());

    // Block 7's page 0 returns a changed bit. The write reports success, but validateFlash checks
    // every copy and fails.
    index.setAddress(pages({6, 7}));
    ASSERT_TRUE(index.writeFlash(device).ok());
    EXPECT_FALSE(index.validateFlash(device).ok());
    // Block 8's page 0 fails to program, so writeFlash fails.
    index.setAddress(pages({8, 11}));
    EXPECT_FALSE(index.writeFlash(device).ok());
}

TEST_F(FaultyFlash, NoPasswordReachesTheLogOrASavedImageName)
{
    // Captures log text at LOG_DHB level for the whole test.
    test_support::LogCapture log(Tessor::schema::LOG_DHB);
    // An extra encrypted partition of 500 sectors is added to the run settings before the table is
    // filled.
    Sptr<PartInfo> hidden(new PartInfo(500));
    hidden->setIsEncrypted(true);
    device->getConfigInfo()->addPartInfo(hidden);
    Sptr<CfgTable> table = newTable(CFG_TABLE_DEVICE);
    fill(*table, device);
    ASSERT_EQ("secret", std::string(table->getCfgTblInfo()->password));
    placeSystemPages(*table);
    table->setAddress(at(5, 3));
    table->getBuildInfo()->setAddress(at(5, 9));
    ASSERT_TRUE(table->getBuildInfo()->writeFlash(device).ok());
    ASSERT_TRUE(table->writeFlash(device).ok());
    // The table sits on the page the flash corrupts, so validation fails and dumps what it read.
    EXPECT_FALSE(table->validateFlash(device).ok());  // dumps what it read back
    replug();
    UsbConfiguration::instance()->setCurrentFunction(Tessor::schema::FUNCTION_USER);
    ASSERT_TRUE(adoptCfgTable(device, device->readVersionInfo()));
    // The password survives the round trip through flash and adoption.
    ASSERT_EQ("secret", device->getConfigInfo()->getPassword());

    const std::string text = log.text();
    // The dump is in the log, yet neither the password text nor the byte run searched for next
    // appears.
    EXPECT_NE(std::string::npos, text.find("Build Info"));
    EXPECT_EQ(std::string::npos, text.find("secret"));
    EXPECT_EQ(std::string::npos, text.find("73 65 63 72 65 74"));
    // No file saved in the log folder carries the password in its name.
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(std::string::npos, file.path().filename().string().find("secret"));
    }
}

// The index record on a geometry of 64 pages per block: the table on block 3,
// page 5 is page 197.
class IndexRecord : public DeviceFixture {};

TEST_F(IndexRecord, GoldenBytesInFourCopies)
{
    UsbConfiguration::instance()->setChipSet("6716");
    struct Case {
        int busWord;
        int sectors;
        const char* record;
    };
    // Two bus-word and sector settings, each with its expected 12-byte record.
    for (const Case& c : {Case{0, 4, "A5 33 31 F0 00 00 00 C5 42 D0 E5 48"},
                          Case{1, 8, "A5 33 31 C3 00 00 00 C5 42 E3 E5 62"}}) {
        giveGeometry(1, 1024, 64, c.sectors);
        device->getFlashInfo()->getChipInfo()->BusWord = c.busWord;
        Sptr<CfgTable> table(new CfgTable(device, "ConfigTable", CFG_TABLE_DEVICE));
        device->setCfgTable(table);
        table->setAddress(Sptr<BaseAddress>(new BaseAddress(device, 3, 5, 0)));
        table->getCodeCtrl()->record().bSysStart0 = 0x42;
        CfgTableIndex index(device);
        ASSERT_TRUE(index.update(device).ok());
        const std::vector<uint8_t> image(index.image(), index.image() + CfgTableIndex::kImageSize);
        // The six big-endian 16-bit words of the record must sum to zero modulo 65536.
        int sum = 0;
        for (int i = 0; i < 12; i += 2) {
            sum += image[i] << 8 | image[i + 1];
        }
        EXPECT_EQ(0, sum & 0xFFFF);
        // The image holds four 512-byte copies, each the 12 record bytes followed by 0xCC padding.
        for (int copy = 0; copy < 4; ++copy) {
            std::vector<uint8_t> expected = hexBytes(c.record);
            expected.resize(512, 0xCC);
            EXPECT_EQ(hexText(expected), hexText(std::vector<uint8_t>(image.begin() + 512 * copy,
                                                                      image.begin() + 512 * (copy + 1))));
        }
    }
}

}  // namespace
