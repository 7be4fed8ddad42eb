/*
 * Tests ConfigInfo (per-device settings that hold partitions, capacities and linked scan, DPF and
 * MP3 configurations) and PartInfo (one partition). Each fitting case selects a chip set through
 * the fixture, builds settings with makeSettings, and calls update with a sector count. It then
 * compares the returned object's real capacity and partition sizes, and checks that the source
 * still holds the sizes it was given. Other tests pin what copies share and own, the defaults, the
 * process-wide forced flash-model statics, the masked debug printout and the file system type
 * chosen for a partition.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/base/UsbConfiguration.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/Mp3Config.h"
#include "schema/dpf/DpfConfig.h"
#include "support/LogCapture.h"
#include "support/ProductionSide.h"
#include "usb/profile/uniSerialNO.h"

using Tessor::schema::ConfigInfo;
using Tessor::schema::PartInfo;
using Tessor::schema::UsbConfiguration;

namespace {

struct Part {
    unsigned capacity;
    int diskType;
    bool encrypted;
};

// A fitting case: a policy of 0 or 1, the real and configured capacities set on the source, and
// partitions as size, disk type and encryption flag. It also gives the sector count passed to
// update, whether a result is expected, and the real capacity and sizes that result must hold.
struct FitCase {
    const char* name;
    const char* chipSet;
    int policy;
    int realCapacity;
    int configCapacity;
    std::vector<Part> parts;
    int update;
    bool fits;
    int resultReal;
    std::vector<unsigned> expected;
};

// Parts are added in case order, so partition index i of the settings matches parts[i].
Sptr<ConfigInfo> makeSettings(const FitCase& c)
{
    Sptr<ConfigInfo> settings(new ConfigInfo());
    settings->setCapacityPolicy(c.policy);
    settings->setRealCapacity(c.realCapacity);
    settings->setConfigCapacity(c.configCapacity);
    for (const Part& p : c.parts) {
        Sptr<PartInfo> part(new PartInfo(static_cast<int>(p.capacity)));
        part->setDiskType(p.diskType);
        part->setIsEncrypted(p.encrypted);
        settings->addPartInfo(part);
    }
    return settings;
}

// useChipSet writes a one-line configuration naming the chip set into the temporary folder and
// installs it, so each case can switch chip set before it builds settings.
class ConfigInfoTest : public ::testing::Test {
protected:
    void useChipSet(const char* name)
    {
        UsbConfiguration::instance(m_folder.write("c.cfg", std::string("ChipSet string ") + name + "\n"));
    }
    test_support::TempFolder m_folder;
};

TEST_F(ConfigInfoTest, FitToRealCapacity)
{
    // Under R, 4000000 real sectors fitted to 2000000 halve each part (3000000 becomes 1500000). A
    // configured 1000000 caps the result and scales by 1000000/4000000, giving 750000 and 250000.
    // A configured 3000000 with parts summing 4000000 gives no result under 6706 or 6716.
    const int R = 0;  // Rational
    const int B = 1;  // BeginIsFirst
    // Under B, parts of 500000 and 800000 fitted to 2000000 let the last grow to 1500000, or let
    // an encrypted first grow to 1200000. Parts past the total are cut: the second gets the 100000
    // left and the third is dropped, while a 5000 remainder is dropped. A type-2 part keeps its
    // size, and the rest scales into what remains (1000000 into 600000-100000). A 12288 part is
    // dropped and a 12289 part kept.
    const FitCase cases[] = {
        {"proportional", "6716", R, 4000000, 0, {{3000000, 0, false}, {1000000, 0, false}}, 2000000, true,
         2000000, {1500000, 500000}},
        {"clamped to configured", "6716", R, 4000000, 1000000, {{3000000, 0, false}, {1000000, 0, false}}, 2000000,
         true, 1000000, {750000, 250000}},
        // Configured above the flash: the sizes would run past the real capacity.
        {"configured above, 6706", "6706", R, 4000000, 3000000, {{3000000, 0, false}, {1000000, 0, false}},
         2000000, false, 0, {}},
        {"configured above, 6716", "6716", R, 4000000, 3000000, {{3000000, 0, false}, {1000000, 0, false}},
         2000000, false, 0, {}},
        {"last grows", "6716", B, 2000000, 0, {{500000, 0, false}, {800000, 0, false}}, 2000000, true, 2000000,
         {500000, 1500000}},
        {"encrypted first grows", "6716", B, 2000000, 0, {{500000, 0, true}, {800000, 0, false}}, 2000000, true,
         2000000, {1200000, 800000}},
        {"left over cuts", "6716", B, 1000000, 0, {{900000, 0, false}, {200000, 0, false}, {50000, 0, false}},
         1000000, true, 1000000, {900000, 100000}},
        {"left over too small", "6716", B, 1000000, 0, {{995000, 0, false}, {200000, 0, false}}, 1000000, true,
         1000000, {995000}},
        {"cd-rom first", "6716", R, 1100000, 0, {{100000, 2, false}, {1000000, 0, false}}, 600000, true, 600000,
         {100000, 500000}},
        {"floor", "6716", R, 100000, 0, {{12288, 0, false}, {12289, 0, false}}, 100000, true, 100000, {12289}},
        // Guarded arithmetic.
        {"no real capacity", "6716", R, 0, 0, {{50000, 0, false}}, 100000, true, 100000, {50000}},
        // With nothing to scale by, every size is kept: below the floor, or after a CD-ROM.
        {"no real capacity, small", "6716", R, 0, 0, {{8192, 0, false}}, 100000, true, 100000, {8192}},
        {"no real capacity, cd-rom first", "6716", R, 0, 0, {{4096, 2, false}, {50000, 1, false}, {20000, 0, false}},
         100000, true, 100000, {4096, 50000, 20000}},
        {"cd-rom fills the source", "6716", R, 100000, 0, {{100000, 2, false}, {50000, 0, false}}, 100000, true,
         100000, {100000}},
        {"cd-rom beyond the flash", "6716", R, 200000, 0, {{150000, 2, false}, {50000, 0, false}}, 100000, false,
         0, {}},
        {"negative ratio", "6716", R, 300000, 0, {{150000, 2, false}, {50000, 0, false}}, 100000, false, 0, {}},
        // Sums past 32 bits are refused, not wrapped into a fit.
        {"two 2e9 cd-roms", "6716", R, 4000000, 0,
         {{2000000000, 2, false}, {2000000000, 2, false}, {50000, 0, false}}, 4000000, false, 0, {}},
        {"two 2e9 cd-roms, begin first", "6716", B, 4000000, 0,
         {{2000000000, 2, false}, {2000000000, 2, false}, {50000, 0, false}}, 4000000, false, 0, {}},
    };
    // Each case runs under its own chip set, and update must hand back a separate object.
    for (const FitCase& c : cases) {
        useChipSet(c.chipSet);
        Sptr<ConfigInfo> settings = makeSettings(c);
        Sptr<ConfigInfo> fitted = settings->update(c.update);
        ASSERT_EQ(c.fits, static_cast<bool>(fitted)) << c.name;
        if (!fitted) {
            continue;
        }
        EXPECT_EQ(c.resultReal, fitted->getRealCapacity()) << c.name;
        // Fitting can drop partitions, so the count is asserted before any index is read.
        ASSERT_EQ(static_cast<int>(c.expected.size()), fitted->getPartCount()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(c.expected[i], fitted->getPartInfo(static_cast<int>(i))->getCapacity()) << c.name << " " << i;
        }
        // The source keeps every size it was given, because the fitted values live only in the
        // returned object.
        for (size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(c.parts[i].capacity, settings->getPartInfo(static_cast<int>(i))->getCapacity()) << c.name;
        }
    }
}

// Configured above the flash, the sizes refer to the sectors they are laid
// within; the settings asked keep theirs.
TEST_F(ConfigInfoTest, ConfiguredAboveTheFlashScalesNothing)
{
    useChipSet("6706");
    // Configured 3000000 under 6706 with one 1000000 part: the fitted object takes 2000000 as its
    // real capacity and leaves the part at 1000000, while the source keeps 4000000.
    FitCase c{"", "6706", 0, 4000000, 3000000, {{1000000, 0, false}}, 2000000, true, 2000000, {}};
    Sptr<ConfigInfo> settings = makeSettings(c);
    Sptr<ConfigInfo> fitted = settings->update(2000000);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(4000000, settings->getRealCapacity());
    EXPECT_EQ(2000000, fitted->getRealCapacity());
    EXPECT_EQ(1000000u, fitted->getPartInfo(0)->getCapacity());
}

// A device's settings were fitted to its flash at the start; fitted again to
// fewer sectors, they start from the sizes asked, not from the grown ones,
// and keep what was set on them since.
TEST_F(ConfigInfoTest, FittedSettingsAreFittedAgainFromTheSizesAsked)
{
    useChipSet("6716");
    // Policy B with an encrypted first part: the first fit to 2000000 grows it to 2000000-800000 =
    // 1200000.
    FitCase c{"", "6716", 1, 2000000, 0, {{500000, 0, true}, {800000, 0, false}}, 2000000, true, 2000000, {}};
    Sptr<ConfigInfo> fitted = makeSettings(c)->update(2000000);
    ASSERT_TRUE(fitted);
    fitted->setBlockMode(true);
    // The fitted object and a copy built from it must both refit from the asked 500000, not the
    // grown 1200000: 1900000-800000 gives 1100000. Block mode, set after the first fit, must
    // survive.
    for (const Sptr<ConfigInfo>& held : {fitted, Sptr<ConfigInfo>(new ConfigInfo(fitted))}) {
        Sptr<ConfigInfo> refitted = held->update(1900000);
        ASSERT_TRUE(refitted);
        ASSERT_EQ(2, refitted->getPartCount());
        EXPECT_EQ(1100000u, refitted->getPartInfo(0)->getCapacity());
        EXPECT_EQ(800000u, refitted->getPartInfo(1)->getCapacity());
        EXPECT_TRUE(refitted->checkBlockMode());
        EXPECT_EQ(1900000, refitted->getRealCapacity());
    }
    // Refitting returns a new object, so the fitted one keeps its 1200000.
    EXPECT_EQ(1200000u, fitted->getPartInfo(0)->getCapacity());
}

// The serial counter is shared: a copy that had its own would hand out the
// numbers of another device again.
TEST_F(ConfigInfoTest, CopiesOwnTheirPartitionsAndScanSettingsAndShareTheSerialCounter)
{
    useChipSet("6716");
    Sptr<ConfigInfo> station(new ConfigInfo());
    station->setVendorString("Vendor");
    station->setSerialNumbers(Sptr<Tessor::schema::uniSerialNO>(new Tessor::schema::uniSerialNO(1)));
    station->setRealCapacity(1000);
    station->addPartInfo(Sptr<PartInfo>(new PartInfo(500)));
    station->getScanConfig()->setScanLevel(2);

    // Two copy paths are checked alike: construction from a shared pointer and the by-value copy
    // constructor.
    Sptr<ConfigInfo> device(new ConfigInfo(station));
    ConfigInfo byValue(*station);
    const Sptr<ConfigInfo> fitted = station->fitToDevice(1000);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(station->getSerialNumbers().get(), fitted->getSerialNumbers().get());
    // Each copy owns its partitions and scan settings (distinct objects, scan level copied) but
    // shares the serial counter and the DPF and MP3 configurations by pointer.
    for (ConfigInfo* copy : {device.get(), &byValue}) {
        EXPECT_EQ("Vendor", copy->getVendorString());
        EXPECT_EQ(station->getSerialNumbers().get(), copy->getSerialNumbers().get());
        ASSERT_EQ(1, copy->getPartCount());
        EXPECT_NE(station->getPartInfo(0).get(), copy->getPartInfo(0).get());
        copy->getPartInfo(0)->setCapacity(7);
        EXPECT_NE(station->getScanConfig().get(), copy->getScanConfig().get());
        EXPECT_EQ(2, copy->getScanConfig()->getScanLevel());
        EXPECT_EQ(station->getDpfConfig().get(), copy->getDpfConfig().get());
        EXPECT_EQ(station->getMp3Config().get(), copy->getMp3Config().get());
    }
    EXPECT_EQ(500u, station->getPartInfo(0)->getCapacity());
    // getPartInfo gives an empty pointer outside 0..count-1, here for 1 and -1.
    EXPECT_FALSE(station->getPartInfo(1));
    EXPECT_FALSE(station->getPartInfo(-1));
}

TEST_F(ConfigInfoTest, DefaultsAndPolicy)
{
    ConfigInfo settings;
    EXPECT_EQ(2, settings.getVoltage());
    EXPECT_STREQ("DefaultScanConfig", settings.getScanConfig()->getName());
    EXPECT_STREQ("DefaultDpfConfig", settings.getDpfConfig()->getName());
    EXPECT_STREQ("DefaultMp3Config", settings.getMp3Config()->getName());
    EXPECT_EQ(1, settings.getScanConfig()->getAutoMode());
    EXPECT_TRUE(settings.getScanConfig()->getEccStatus());
    // A policy of 5 reads back as 1, while 0 stays 0.
    settings.setCapacityPolicy(5);
    EXPECT_EQ(1, settings.getCapacityPolicy());
    settings.setCapacityPolicy(0);
    EXPECT_EQ(0, settings.getCapacityPolicy());
}

TEST_F(ConfigInfoTest, ForcedFlashModelStatics)
{
    // These statics are shared by all ConfigInfo objects. The checks use EXPECT, so the reset
    // lines at the end run even when a check fails and later tests start from no model, one chip
    // and a single channel.
    ConfigInfo::setFlashModel("VF1G-DEMO");
    ConfigInfo::setChipsPerDisk(2);
    ConfigInfo::setDualChannel(true);
    EXPECT_EQ("VF1G-DEMO", ConfigInfo::getFlashModel());
    EXPECT_EQ(2, ConfigInfo::getChipsPerDisk());
    EXPECT_TRUE(ConfigInfo::checkDualChannel());
    ConfigInfo::setFlashModel("");
    ConfigInfo::setChipsPerDisk(1);
    ConfigInfo::setDualChannel(false);
}

TEST_F(ConfigInfoTest, PrintoutMasksPasswords)
{
    ConfigInfo settings;
    settings.setPassword("hunter2");
    settings.setSerialNoLabel("DEMO");
    Sptr<PartInfo> part(new PartInfo(4096));
    part->setVolumeLabel("DISK");
    settings.addPartInfo(part);
    test_support::LogCapture log;
    settings.debug();
    std::string text = log.text();
    // Where a tab would be, the expected text holds the four characters backslash, x, 0, 9; the
    // password shows as six asterisks.
    for (const char* line : {"ConfigInfo Debug Info :", "\\x09ScanConfig Info :\n",
                             "\\x09\\x09ECC \\x09: YES, \\x09EccBytes \\x09: 1\n",
                             "\\x09\\x09\\x09Volume \\x09: DISK\n",
                             "\\x09SnMode \\x09: 0, \\x09SnLabel \\x09: DEMO\n",
                             "\\x09Password \\x09: ******; \\x09New Password \\x09: ; =t\n",
                             "CapacityPolicy : Rational\n", "\\x09BlockMode \\x09: NO\n"}) {
        EXPECT_NE(std::string::npos, text.find(line)) << line;
    }
    // The set password must appear nowhere in the printout.
    EXPECT_EQ(std::string::npos, text.find("hunter2"));
}

TEST(PartInfo, FileSystemType)
{
    // For disk type 0, the cases pin 1 up to 8400 sectors, 6 from 8401 to 4194304, and 0x0B above
    // that. Disk type 2 gives 0xFE. Disk type 1 gives 1 at 8000, and its partition index 0 moves
    // from 6 to 0x0B between 66643 and 66644 while index 1 stays 6.
    struct Case {
        unsigned capacity;
        int diskType;
        int index;
        int type;
    } cases[] = {{8400, 0, 0, 1},       {8401, 0, 0, 6},       {4194304, 0, 0, 6}, {4194305, 0, 0, 0x0B},
                 {8000, 1, 0, 1},       {8000, 1, 1, 1},       {8000, 2, 3, 0xFE},
                 // The first partition of a local disk is FAT32 once it holds 65,525 clusters.
                 {66643, 1, 0, 6},      {66644, 1, 0, 0x0B},   {66644, 1, 1, 6}};
    for (const Case& c : cases) {
        PartInfo part(static_cast<int>(c.capacity));
        part.setDiskType(c.diskType);
        part.setPartitionIndex(c.index);
        EXPECT_EQ(c.type, part.getFileSystemType()) << c.capacity;
    }
}

}  // namespace
