// What a finished configuration table takes from the run settings: serial
// number by mode, password, USB ids and strings, inquiry data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HexBytes.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/DeviceFixture.h"
#include "usb/cfg/CfgTable.h"
#include "usb/profile/uniSerialNO.h"

using namespace Tessor::usb;
using Tessor::schema::ConfigInfo;
using Tessor::schema::PartInfo;
using Tessor::schema::ScanConfig;
using Tessor::schema::UsbConfiguration;

namespace {

// Fixed-width fields have no terminating NUL when full, so the copy stops at the first NUL or at n
// characters.
std::string text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

// Hex text of n raw bytes of any struct.
std::string bytes(const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return hexText(std::vector<uint8_t>(b, b + n));
}

class Settings : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The real capacity of 256 * 64 * 4 = 65536 follows this geometry. The one 2000-unit
        // partition matches the configured capacity.
        giveGeometry(1, 256, 64, 4);
        run = Sptr<ConfigInfo>(new ConfigInfo());
        run->setScanConfig(Sptr<ScanConfig>(new ScanConfig(nullptr, "ScanConfig")));
        run->setRealCapacity(256 * 64 * 4);
        run->setConfigCapacity(2000);
        part0 = Sptr<PartInfo>(new PartInfo(2000));
        run->addPartInfo(part0);
        run->setSerialNumbers(numbers);
    }

    // A table of the chip set filled with the run settings and laid out.
    Sptr<CfgTable> finished(const char* chipSet)
    {
        // The order matters: the chip set comes first, then the run settings go to the device, and
        // only then are the table built, filled and laid out.
        UsbConfiguration::instance()->setChipSet(chipSet);
        EXPECT_TRUE(device->setConfigInfo(run).ok());
        Sptr<CfgTable> table(new CfgTable(device, "ConfigTable", CFG_TABLE_DEVICE));
        EXPECT_TRUE(table->takeRunSettings().ok());
        EXPECT_TRUE(table->finish(device).ok());
        return table;
    }

    // Shared by every finish within one test, so a number taken by one table is gone for the next;
    // the first number handed out is 7.
    Sptr<Tessor::schema::uniSerialNO> numbers{new Tessor::schema::uniSerialNO(7)};
    Sptr<ConfigInfo> run;
    Sptr<PartInfo> part0;
};

TEST_F(Settings, SerialNumberByMode)
{
    Tessor::schema::SystemClock clock;
    clock.year = 2026, clock.month = 12, clock.day = 9, clock.hour = 9, clock.minute = 5, clock.milliseconds = 42;
    // Four digits of year, two each of month, day, hour and minute, then four of milliseconds:
    // 2026 12 09 09 05 0042 gives 16 digits.
    EXPECT_EQ("2026120909050042", CfgTable::autoSerialNumber(clock));

    struct Case {
        int mode;
        const char* label;
        const char* expected;  // null: sixteen digits of the clock
    };
    // The cases run in order against the shared counter. Mode 1 cuts the label to ten characters
    // and shows number 7 without taking it. Mode 2 takes 7, and the next mode-2 case gets 8. Mode
    // 5 leaves the field empty.
    const Case cases[] = {
        {0, "IGNORED", nullptr},
        {1, "ABCDEFGHIJKLMN", "ABCDEFGHIJ00000007"},
        {2, "AB", "AB00000007"},
        {2, "ABCDEFGHIJKLMN", "ABCDEFGHIJ00000008"},
        {5, "AB", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        run->setSnMode(c.mode);
        run->setSerialNoLabel(c.label);
        Sptr<CfgTable> table = finished("6716");
        const std::string serial = text(table->getCfgTblInfo()->serialNumber, 18);
        if (c.expected == nullptr) {
            EXPECT_EQ(16u, serial.size());
            EXPECT_EQ(std::string::npos, serial.find_first_not_of("0123456789"));
        } else {
            EXPECT_EQ(c.expected, serial);
        }
        // The string descriptor keeps 17 characters, so an 18-character serial loses its last one
        // there.
        char decoded[18];
        CfgTable::decodeStringDescritor(&table->getCfgTblInfo()->serial, decoded);
        EXPECT_EQ(serial.substr(0, 17), decoded) << "the descriptor holds 17 characters";
    }
}

// Each copy of a table on the flash is laid out again: all carry the one
// serial number the run took, whatever the mode.
TEST_F(Settings, ASerialIsTakenOncePerRun)
{
    run->setSerialNoLabel("AB");
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        run->setSnMode(mode);
        Sptr<CfgTable> table = finished("6716V31");
        const std::string first = text(table->getCfgTblInfo()->serialNumber, 18);
        // A second finish must not take a new number or change the serial.
        ASSERT_TRUE(table->finish(device).ok());
        EXPECT_EQ(first, text(table->getCfgTblInfo()->serialNumber, 18));
        char decoded[17];
        CfgTable::decodeStringDescritor(&table->getCfgInfoV31()->serial, decoded);
        // The V31 serial descriptor keeps 16 characters.
        EXPECT_EQ(first.substr(0, 16), decoded);
    }
    // Across modes 0, 1 and 2 only mode 2 took a number (7), so 8 is next.
    EXPECT_EQ(8u, numbers->peekSerialNO());
}

TEST_F(Settings, StringFormsCountAndTruncate)
{
    __STRING_DESCRIPTOR full{};
    _USB_STRING_PRODUCT shortForm{};
    _USB_STRING_MANUFACT product{};
    _USB_STRING_SERIAL serial{};
    char out[18];
    struct Case {
        const char* text;
        int stored[4];       // full, short, product, serial
        uint8_t bLength[4];
        const char* decoded[4];
    };
    const Case cases[] = {
        {"Flash Disk", {10, 8, 10, 10}, {0x22, 0x10, 0x14, 0x22}, {"Flash Disk", "Flash Di", "Flash Disk", "Flash Disk"}},
        {"ABCDEFGHIJKLMNOPQRSTU",
         {17, 8, 16, 16},
         {0x22, 0x10, 0x20, 0x22},
         {"ABCDEFGHIJKLMNOPQ", "ABCDEFGH", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"}},
        {"", {0, 0, 0, 0}, {0x22, 0x00, 0x00, 0x22}, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The 0xAB fill shows whether encoding clears the character area past the stored
        // characters, while bDescriptorType must survive as 3.
        std::memset(&full, 0xAB, sizeof full);
        full.bDescriptorType = 3;
        // The full form stores up to 17 characters and the other three forms up to 8, 16 and 16.
        // The full and serial forms always report bLength 0x22. The short and product forms report
        // two bytes per character, for example 10 characters give 0x14, and an empty string gives
        // 0.
        EXPECT_EQ(c.stored[0], CfgTable::encodeStringDescritor(&full, c.text));
        EXPECT_EQ(c.stored[1], CfgTable::encodeStringDescritor(&shortForm, c.text));
        EXPECT_EQ(c.stored[2], CfgTable::encodeStringDescritor(&product, c.text));
        EXPECT_EQ(c.stored[3], CfgTable::encodeStringDescritor(&serial, c.text));
        const uint8_t lengths[4] = {full.bLength, shortForm.bLength, product.bLength, serial.bLength};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.bLength[i], lengths[i]) << i;
        }
        EXPECT_EQ(3, full.bDescriptorType);
        // Only when fewer than kChars are stored is there a cleared byte to check past them.
        if (c.stored[0] < __STRING_DESCRIPTOR::kChars) {
            EXPECT_EQ(0, full.text[2 * c.stored[0]]) << "the character area is cleared";
        }
        EXPECT_EQ(0, full.text[1]) << "high byte of a character";
        CfgTable::decodeStringDescritor(&full, out);
        EXPECT_STREQ(c.decoded[0], out);
        CfgTable::decodeStringDescritor(&shortForm, out);
        EXPECT_STREQ(c.decoded[1], out);
        CfgTable::decodeStringDescritor(&product, out);
        EXPECT_STREQ(c.decoded[2], out);
        CfgTable::decodeStringDescritor(&serial, out);
        EXPECT_STREQ(c.decoded[3], out);
    }
}

TEST_F(Settings, IdsStringsAndInquiryReachEveryBlock)
{
    // 0x12345 keeps only its low 16 bits, so the little-endian idVendor reads 45 23; the product
    // 0xBEEF reads EF BE.
    run->setVendorCode(0x12345);
    run->setProductCode(0xBEEF);
    run->setVendorString("VENDORNAME12");
    run->setProductString("Product");
    part0->setDiskType(Tessor::schema::DISK_CDROM);
    Sptr<CfgTable> table = finished("6716V32");
    _CFG_TBL_INFO& t = *table->getCfgTblInfo();
    for (const DeviceDescriptor* d : {&t.device, &t.device2, &table->getCfgInfoV31()->device,
                                      &table->getCfgInfo6605()->device}) {
        EXPECT_EQ("45 23 EF BE ", bytes(d->idVendor, 4));
    }
    EXPECT_EQ("12 01 00 02 00 00 00 40 45 23 EF BE 00 00 01 02 03 01 ",
              bytes(&table->getCfgInfoV31()->device, sizeof(DeviceDescriptor)));
    for (const InquiryData* q : {&t.inquiry, &table->getCfgInfoV31()->inquiry, &table->getCfgInfo6605()->inquiry}) {
        // A CD-ROM partition gives 05 as the first inquiry byte. The vendor is cut to 8 characters
        // and the product padded with NULs to 16.
        EXPECT_EQ("05 80 02 02 1F 00 00 00 ", bytes(q, 8));
        EXPECT_EQ("VENDORNA", std::string(q->vendor, 8));
        EXPECT_EQ(std::string("Product") + std::string(9, '\0'), std::string(q->product, 16));
    }
    EXPECT_EQ("3.20", std::string(table->getCfgInfoV31()->inquiry.revision, 4));
    char out[18];
    // The V31 manufacturer descriptor holds 8 characters, while the one in _CFG_TBL_INFO holds all
    // 12.
    CfgTable::decodeStringDescritor(&table->getCfgInfoV31()->manufacturer, out);
    EXPECT_STREQ("VENDORNA", out);
    CfgTable::decodeStringDescritor(&t.manufacturer, out);
    EXPECT_STREQ("VENDORNAME12", out);

    struct DiskCase {
        int diskType;
        const char* head;
    };
    for (const DiskCase& c : {DiskCase{Tessor::schema::DISK_LOCAL, "00 00 "}, DiskCase{Tessor::schema::DISK_REMOVABLE, "00 80 "}}) {
        part0->setDiskType(c.diskType);
        // For 6716 a local disk gives inquiry bytes 00 00 and a removable one gives 00 80.
        EXPECT_EQ(c.head, bytes(&finished("6716")->getCfgTblInfo()->inquiry, 2));
    }
}

TEST_F(Settings, PasswordOfAnEncryptedPartitionByFirmware)
{
    run->setPassword("ABCDEFGHIJKLMNOPQRST");
    Sptr<CfgTable> plain = finished("6716");
    // No partition is encrypted yet, so no password is stored.
    EXPECT_EQ(std::string(18, '\0'), std::string(plain->getCfgTblInfo()->password, 18));

    Sptr<PartInfo> hidden(new PartInfo(1000));
    hidden->setIsEncrypted(true);
    run->addPartInfo(hidden);
    Sptr<CfgTable> table300 = finished("6716");
    // On 6716 the 18-byte field gets the first 17 characters and a NUL. On 6716V31 that field
    // stays zero and the build information holds all 18.
    EXPECT_EQ(std::string("ABCDEFGHIJKLMNOPQ") + '\0', std::string(table300->getCfgTblInfo()->password, 18));

    Sptr<CfgTable> table310 = finished("6716V31");
    EXPECT_EQ(std::string(18, '\0'), std::string(table310->getCfgTblInfo()->password, 18));
    EXPECT_EQ("ABCDEFGHIJKLMNOPQR", std::string(table310->getBuildInfo()->getPassword(), 18));
}

// Past the last number no device gets one handed out before.
TEST_F(Settings, UsedUpSerialNumbersFailTheTable)
{
    // Taking 99999999 leaves no 8-digit number, so the mode-2 table fails with
    // NO_USER_SETTING_FILE and writes no serial.
    numbers->seed(99999999);
    ASSERT_TRUE(numbers->takeSerialNO().result().ok());
    run->setSnMode(2);
    run->setSerialNoLabel("AB");
    UsbConfiguration::instance()->setChipSet("6716");
    EXPECT_TRUE(device->setConfigInfo(run).ok());
    CfgTable table(device, "ConfigTable", CFG_TABLE_DEVICE);
    const Tessor::schema::DeviceResult finished = table.takeRunSettings();
    EXPECT_EQ(Tessor::schema::DeviceCode::NO_USER_SETTING_FILE, finished.code());
    EXPECT_EQ("", text(table.getCfgTblInfo()->serialNumber, 18));
    EXPECT_EQ("all serial numbers up to 99999999 are used, set a new start number", finished.cause());
}

TEST_F(Settings, RunSettingsThatNeedMoreThanFourLunsFailTheFinishWithTheDeviceCode)
{
    // Together with SetUp's partition this makes five.
    for (int i = 0; i < 4; ++i) {
        run->addPartInfo(Sptr<PartInfo>(new PartInfo(100)));
    }
    UsbConfiguration::instance()->setChipSet("6716");
    EXPECT_TRUE(device->setConfigInfo(run).ok());
    CfgTable table(device, "ConfigTable", CFG_TABLE_DEVICE);
    EXPECT_EQ(0x8020, table.finish(device).code());
}

}  // namespace
