#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "platform/ini/Ini.h"
#include "schema/base/UsbConfiguration.h"
#include "usb/profile/ProfileUser.h"
#include "usb/profile/uniSerialNO.h"

using Tessor::schema::ConfigInfo;
using Tessor::schema::UsbConfiguration;
using Tessor::usb::ProfileUser;

namespace {

class ProfileUserTest : public ::testing::Test {
protected:
    // A configuration whose user profile is the given file.
    void useProfile(const std::string& path)
    {
        UsbConfiguration::instance(m_folder.write("t.cfg", "UserProfile string " + path + "\n"));
    }
    std::string sample() const { return std::string(TESSOR_SAMPLES) + "/releases/usr/etc/UserSetting.ini"; }
    test_support::TempFolder m_folder;
};

TEST_F(ProfileUserTest, SampleProfileGivesTheRunSettings)
{
    useProfile(m_folder.write("user.ini", test_support::readFile(sample())));
    ProfileUser profile("SettingInformation");
    Sptr<ConfigInfo> info = profile.getConfigInfo();
    EXPECT_EQ("VDemo", info->getVendorString());
    EXPECT_EQ("FlashDsk", info->getProductString());
    EXPECT_EQ(4660, info->getVendorCode());
    EXPECT_EQ(22136, info->getProductCode());
    EXPECT_EQ("", info->getPassword());
    EXPECT_EQ(2, info->getSnMode());
    EXPECT_EQ("DEMO", info->getSerialNoLabel());
    EXPECT_EQ(1u, info->getSerialNumbers()->peekSerialNO());
    EXPECT_EQ(1, info->getScanConfig()->getScanLevel());
    EXPECT_TRUE(info->getScanConfig()->getEccStatus());
    EXPECT_EQ(1, info->getLedStatus());
    ASSERT_EQ(1, info->getPartCount());
    EXPECT_EQ(131072u, info->getPartInfo(0)->getCapacity());
    EXPECT_EQ("DEMO", info->getPartInfo(0)->getVolumeLabel());
    EXPECT_EQ("", info->getPartInfo(0)->getCopyPath());
}

TEST_F(ProfileUserTest, WrittenProfileReadsBackUnchanged)
{
    std::string path = m_folder.write("user.ini", test_support::readFile(sample()));
    useProfile(path);
    ProfileUser first("SettingInformation");
    Sptr<ConfigInfo> info = first.getConfigInfo();
    info->setPassword("pw");
    // As the settings page stores a typed start.
    info->getSerialNumbers()->seed(12345678);
    Sptr<Tessor::schema::PartInfo> part(new Tessor::schema::PartInfo(2048));
    part->setIsEncrypted(true);
    part->setCopyPath("releases\\dpf\\photo");
    info->addPartInfo(part);
    ASSERT_EQ(0, first.setConfigInfo(info));
    std::string written = test_support::readFile(path);
    EXPECT_NE(std::string::npos, written.find("Mp3Code=NULL"));

    ProfileUser second("SettingInformation");
    Sptr<ConfigInfo> again = second.getConfigInfo();
    EXPECT_EQ("pw", again->getPassword());
    EXPECT_EQ(12345678u, again->getSerialNumbers()->peekSerialNO());
    ASSERT_EQ(2, again->getPartCount());
    EXPECT_TRUE(again->getPartInfo(1)->getIsEncrypted());
    EXPECT_EQ("releases\\dpf\\photo", again->getPartInfo(1)->getCopyPath());
    ASSERT_EQ(0, second.setConfigInfo(again));
    EXPECT_EQ(written, test_support::readFile(path));
}

// The packed start of a number ending in 80..99 is past INT32_MAX: written
// as the number it is, and read back so as files of earlier runs hold it too.
TEST_F(ProfileUserTest, TheStartNumberIsWrittenAsTheNumberItIs)
{
    const uint32_t packed = Tessor::schema::packSerialNumber(12345680);
    ASSERT_EQ(0x80563412u, packed);
    const std::string path = m_folder.write("user.ini", test_support::readFile(sample()));
    useProfile(path);
    for (int mode : {Tessor::schema::SN_MODE_FIXED, Tessor::schema::SN_MODE_INCREMENT}) {
        ProfileUser profile("SettingInformation");
        Sptr<ConfigInfo> info = profile.getConfigInfo();
        info->setSnMode(mode);
        info->getSerialNumbers()->seed(12345680);
        ASSERT_EQ(0, profile.setConfigInfo(info));
        char written[32] = {};
        GetPrivateProfileStringA("SettingInformation", "SerialNumber", "", written, sizeof written, path.c_str());
        EXPECT_STREQ("2153133074", written) << mode;
    }
    for (const char* kept : {"2153133074", "-2141834222"}) {
        ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", "SerialNumber", kept, path.c_str()));
        ProfileUser profile("SettingInformation");
        EXPECT_EQ("", profile.getRefusal()) << kept;
        EXPECT_EQ(12345680u, profile.getConfigInfo()->getSerialNumbers()->peekSerialNO()) << kept;
    }
}

// A start number that cannot be used names its key and its value as
// written, and its counter keeps nothing in the profile.
TEST_F(ProfileUserTest, AStartNumberThatCannotBeUsedIsRefusedAndKeepsNothing)
{
    for (const char* value : {"abc", "", "4294967296", "255", "-1"}) {
        const std::string content = "[SettingInformation]\nSerialNumber=" + std::string(value) + "\n";
        const std::string path = m_folder.write("user.ini", content);
        useProfile(path);
        ProfileUser profile("SettingInformation");
        EXPECT_EQ(0u, profile.getRefusal().find(path + ": [SettingInformation] SerialNumber=" + value + " is not"))
            << profile.getRefusal();
        (void)profile.getConfigInfo()->getSerialNumbers()->takeSerialNO();  // whatever it hands out
        EXPECT_EQ(content, test_support::readFile(path)) << value;
    }
}

// A profile whose settings cannot be read as its bytes say (its section not
// found, a text that is no GBK, a mark written twice) is refused naming the
// file and where, and nothing is written into it, a serial number neither.
TEST_F(ProfileUserTest, AProfileNotReadAsWrittenIsRefusedAndKeptAsItIs)
{
    const struct {
        const char* name;
        std::string content;
        std::string cause;
    } cases[] = {
        {"no section", "[Other]\r\nSNGenMode=2\r\n", "no section [SettingInformation] is found"},
        {"an empty file", "", "no section [SettingInformation] is found"},
        {"its header lost", "SNGenMode=2\r\nSerialNumber=16777216\r\n",
         "line 1: key 'SNGenMode' stands above the file's first section header"},
        {"a stray byte in the serial label", "[SettingInformation]\r\nSNGenMode=2\r\nSerialNoLabel=EN\xFFT\r\n",
         "line 3 ([SettingInformation] SerialNoLabel) is no GBK text"},
        {"a lead byte ending the vendor text", "[SettingInformation]\nVendorString=V\xD6\xD0\xB3\nSNGenMode=2\n",
         "line 2 ([SettingInformation] VendorString) is no GBK text"},
        {"a mark written twice", "\xEF\xBB\xBF\xEF\xBB\xBF[SettingInformation]\r\nSNGenMode=2\r\n",
         "line 1 holds a byte-order mark after the file's start"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = m_folder.write("user.ini", k.content);
        useProfile(path);
        ProfileUser profile("SettingInformation");
        EXPECT_EQ(0u, profile.getRefusal().find(path + ": " + k.cause)) << profile.getRefusal();
        (void)profile.getConfigInfo()->getSerialNumbers()->takeSerialNO();  // whatever it hands out
        EXPECT_EQ(k.content, test_support::readFile(path));
    }
}

// A serial number written into a profile of mixed line ends changes its
// line alone: every other line keeps its bytes and its own end.
TEST_F(ProfileUserTest, TheSerialWriteKeepsEveryOtherLineEnd)
{
    const auto profile = [](uint32_t serial) {
        return "; station 2\r\n[SettingInformation]\r\nSNGenMode=2\nSerialNoLabel=AB\r\nSerialNumber=" +
               std::to_string(Tessor::schema::packSerialNumber(serial)) + "\nautoStart=1\rledStatus=1";
    };
    const std::string path = m_folder.write("user.ini", profile(1));
    useProfile(path);
    ProfileUser user("SettingInformation");
    ASSERT_EQ("", user.getRefusal());
    EXPECT_EQ(1, user.getConfigInfo()->getLedStatus());
    const auto taken = user.getConfigInfo()->getSerialNumbers()->takeSerialNO();
    ASSERT_TRUE(taken.result().ok()) << taken.result().cause();
    EXPECT_EQ(1u, taken.number());
    EXPECT_EQ(profile(2), test_support::readFile(path));
}

// A profile as people and editors leave it: numbers in other forms, keys in
// other letter cases, indents, quotes, trailing blanks, mixed line ends, and
// partitions 2 and 3 set while one partition is used.
const std::string ODD_FORMS = "; station 7\r\n[SettingInformation]\r\n  VendorCode = 0x1234 \r\nProductCode=+22136\r\n"
                              "scanlevel=01\r\nPtnCapacity0=0131072\r\nPtnCapacity1=0\r\nVolumeLabel1=\"DATA \"\r\n"
                              "CopyPath1=  C:\\data  \r\nPtnWrProtect1=1\nPtnType2=2\r\nPtnEncrypt2=1\r\n"
                              "VolumeLabel0=DEMO\r\nSNGenMode=2\r\nSerialNoLabel=\"SN\"\r\n"
                              "\tserialnumber = \"1911\"  \r\nautoserialnumber = 2024010112000005 \r\nEccBytes=0x01";

// What the settings do not change keeps its bytes: an untouched save writes
// nothing, and a change rewrites its value alone.
TEST_F(ProfileUserTest, ASaveChangesTheValuesChangedAlone)
{
    const std::string path = m_folder.write("user.ini", ODD_FORMS);
    useProfile(path);
    ProfileUser profile("SettingInformation");
    ASSERT_EQ("", profile.getRefusal());
    Sptr<ConfigInfo> info = profile.getConfigInfo();
    ASSERT_EQ(1, info->getPartCount());
    EXPECT_EQ(4660, info->getVendorCode());
    EXPECT_EQ(1, info->getScanConfig()->getScanLevel());
    ASSERT_EQ(0, profile.setConfigInfo(info));
    EXPECT_EQ(ODD_FORMS, test_support::readFile(path));

    info->setVendorCode(0x5678);
    info->getScanConfig()->setScanLevel(2);
    ASSERT_EQ(0, profile.setConfigInfo(info));
    std::string changed = ODD_FORMS;
    changed.replace(changed.find("0x1234"), 6, "22136");
    changed.replace(changed.find("scanlevel=01"), 12, "scanlevel=2");
    EXPECT_EQ(changed, test_support::readFile(path));
}

// The serial number the station keeps changes its value alone: the key's
// spelling, its indent, its quotes and its blanks stay, in either mode.
TEST_F(ProfileUserTest, TheSerialLineKeepsItsForm)
{
    const std::string path = m_folder.write("user.ini", ODD_FORMS);
    useProfile(path);
    ProfileUser profile("SettingInformation");
    ASSERT_EQ("", profile.getRefusal());
    const Sptr<Tessor::schema::uniSerialNO> numbers = profile.getConfigInfo()->getSerialNumbers();
    const auto taken = numbers->takeSerialNO();
    ASSERT_TRUE(taken.result().ok()) << taken.result().cause();
    EXPECT_EQ(77070000u, taken.number());
    Tessor::schema::SystemClock now;
    now.year = 2024;
    now.month = 1;
    now.day = 1;
    now.hour = 12;
    ASSERT_TRUE(numbers->takeAutoSerialNO(now).result().ok());
    std::string kept = ODD_FORMS;
    kept.replace(kept.find("\"1911\""), 6,
                 "\"" + std::to_string(Tessor::schema::packSerialNumber(77070001)) + "\"");
    kept.replace(kept.find("2024010112000005"), 16, "2024010112000006");
    EXPECT_EQ(kept, test_support::readFile(path));

    // The end of a run keeps the number the line holds already, in its own form.
    const std::string hex = "[SettingInformation]\r\nSerialNumber=0x77070000\r\n";
    useProfile(m_folder.write("user.ini", hex));
    ProfileUser again("SettingInformation");
    ASSERT_EQ("", again.getRefusal());
    EXPECT_EQ(std::optional<uint32_t>(777u), again.getConfigInfo()->getSerialNumbers()->takeLastSerialNO());
    EXPECT_EQ(hex, test_support::readFile(path));
}

// A text longer than its field would be cut without a word (another copy
// folder, another password): refused at start naming its key, and nothing
// is written into the profile. The value named is cut after 64 bytes at a
// character's end: a GBK character across the 64th byte is left out whole.
TEST_F(ProfileUserTest, ATextLongerThanItsFieldIsRefused)
{
    const std::string ascii = "C:\\copy\\" + std::string(300, 'f');
    const std::string gbk = "C:\\copy\\" + std::string(55, 'f') + "\xBE\xED" + std::string(300, 'f');  // 卷
    const std::pair<std::string, size_t> folders[] = {{ascii, 64}, {gbk, 63}};
    for (const auto& [folder, shownBytes] : folders) {
        for (const char* key : {"CopyPath0", "CopyPath2", "VolumeLabel1", "Password", "SerialNoLabel"}) {
            for (const size_t length : {259u, 260u}) {
                SCOPED_TRACE(std::string(key) + " of " + std::to_string(length) + " shown to " +
                             std::to_string(shownBytes));
                const std::string content = "[SettingInformation]\nPtnCapacity0=100\n" + std::string(key) + "=" +
                                            folder.substr(0, length) + "\n";
                const std::string path = m_folder.write("user.ini", content);
                useProfile(path);
                ProfileUser profile("SettingInformation");
                if (length == 259) {
                    EXPECT_EQ("", profile.getRefusal());
                    continue;
                }
                const std::string shown =
                    std::string(key) == "Password" ? "" : "=" + folder.substr(0, shownBytes) + "...";
                EXPECT_EQ(path + ": [SettingInformation] " + key + shown +
                              " is longer than the 259 bytes its field holds",
                          profile.getRefusal());
                (void)profile.getConfigInfo()->getSerialNumbers()->takeSerialNO();  // whatever it hands out
                EXPECT_EQ(content, test_support::readFile(path));
            }
        }
    }
}

TEST_F(ProfileUserTest, MissingProfileGivesNoneTextsAndNoPartitions)
{
    useProfile(m_folder.file("absent.ini"));
    ProfileUser profile("SettingInformation");
    Sptr<ConfigInfo> info = profile.getConfigInfo();
    EXPECT_EQ("NONE", info->getVendorString());
    EXPECT_EQ("NONE", info->getPassword());
    EXPECT_EQ("NONE", info->getSerialNoLabel());
    EXPECT_EQ(0, info->getPartCount());
    EXPECT_EQ(0u, info->getSerialNumbers()->peekSerialNO());
}

TEST_F(ProfileUserTest, TextValues)
{
    std::string longText(400, 'x');
    useProfile(m_folder.write("user.ini", "[SettingInformation]\nVendorString=NONE\nProductString=none\n"
                                          "Password=" + longText + "\nSerialNoLabel=\n"));
    Sptr<ConfigInfo> info = ProfileUser("SettingInformation").getConfigInfo();
    EXPECT_EQ("NONE", info->getVendorString());
    EXPECT_EQ("none", info->getProductString());
    EXPECT_EQ(std::string(259, 'x'), info->getPassword());
    EXPECT_EQ("", info->getSerialNoLabel());
}

// A partition goes back to the keys it was read from: one set after an
// unset one is the run's next partition, and a save of the settings as read
// keeps every byte, while a label changed changes its own key alone. The
// first place alone holds the boot type and the hidden switch, which stay
// with it.
TEST_F(ProfileUserTest, APartitionGoesBackToTheKeysItWasReadFrom)
{
    const struct {
        const char* name;
        std::string content;
        std::vector<uint32_t> sizes;  // the run's partitions, in its order
        std::string changedFrom;      // the line a label of the run's last partition changes
        std::string changedTo;
    } cases[] = {
        {"the second unset", "[SettingInformation]\nPtnCapacity0=100\nPtnCapacity1=0\nPtnCapacity2=0200\n"
                             "VolumeLabel1=TWO\nVolumeLabel2=THREE\nPtnType1=1\nCopyPath1=two\n",
         {100, 200}, "VolumeLabel2=THREE", "VolumeLabel2=NEW"},
        {"the first unset", "[SettingInformation]\nPtnCapacity0=0\nPtnCapacity1=100\nVolumeLabel1=ONE\n"
                            "PtnHid0=1\nBootType=1\n",
         {100}, "VolumeLabel1=ONE", "VolumeLabel1=NEW"},
        {"the first two unset", "[SettingInformation]\nPtnCapacity0=0\nPtnCapacity1=00\nPtnCapacity2=100\n"
                                "VolumeLabel2=THREE\n",
         {100}, "VolumeLabel2=THREE", "VolumeLabel2=NEW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_folder.write("user.ini", c.content);
        useProfile(path);
        ProfileUser profile("SettingInformation");
        ASSERT_EQ("", profile.getRefusal());
        Sptr<ConfigInfo> info = profile.getConfigInfo();
        ASSERT_EQ(int(c.sizes.size()), info->getPartCount());
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(c.sizes[i], info->getPartInfo(int(i))->getCapacity()) << i;
            EXPECT_EQ(0, info->getPartInfo(int(i))->getBootType()) << i;
            EXPECT_FALSE(info->getPartInfo(int(i))->getHide()) << i;
        }
        ASSERT_EQ(0, profile.setConfigInfo(Sptr<ConfigInfo>(new ConfigInfo(info))));
        EXPECT_EQ(c.content, test_support::readFile(path));

        info->getPartInfo(info->getPartCount() - 1)->setVolumeLabel("NEW");
        ASSERT_EQ(0, profile.setConfigInfo(info));
        std::string changed = c.content;
        changed.replace(changed.find(c.changedFrom), c.changedFrom.size(), c.changedTo);
        EXPECT_EQ(changed, test_support::readFile(path));
    }
}

// Partitions the settings put in another order take each other's places,
// so the profile read again gives the run's order.
TEST_F(ProfileUserTest, PartitionsInAnotherOrderKeepItWhenReadAgain)
{
    const std::string path = m_folder.write("user.ini", "[SettingInformation]\nPtnCapacity0=100\nPtnCapacity1=0\n"
                                                        "PtnCapacity2=200\nVolumeLabel0=ONE\nVolumeLabel2=THREE\n");
    useProfile(path);
    ProfileUser profile("SettingInformation");
    const Sptr<ConfigInfo> read = profile.getConfigInfo();
    Sptr<ConfigInfo> swapped(new ConfigInfo(read));
    swapped->clearData();
    swapped->addPartInfo(read->getPartInfo(1));
    swapped->addPartInfo(read->getPartInfo(0));
    ASSERT_EQ(0, profile.setConfigInfo(swapped));

    ProfileUser again("SettingInformation");
    ASSERT_EQ(2, again.getConfigInfo()->getPartCount());
    EXPECT_EQ("THREE", again.getConfigInfo()->getPartInfo(0)->getVolumeLabel());
    EXPECT_EQ(200u, again.getConfigInfo()->getPartInfo(0)->getCapacity());
    EXPECT_EQ("ONE", again.getConfigInfo()->getPartInfo(1)->getVolumeLabel());
}

// The first place alone holds the boot type and the hidden switch: a first
// partition read from the second place that is given either goes to the
// first place, where they are written.
TEST_F(ProfileUserTest, ABootTypeGivenTakesTheFirstPartitionToTheFirstPlace)
{
    const std::string path = m_folder.write("user.ini", "[SettingInformation]\nPtnCapacity0=0\nPtnCapacity1=100\n"
                                                        "VolumeLabel1=ONE\nBootType=0\n");
    useProfile(path);
    ProfileUser profile("SettingInformation");
    Sptr<ConfigInfo> info = profile.getConfigInfo();
    info->getPartInfo(0)->setBootType(2);
    ASSERT_EQ(0, profile.setConfigInfo(info));

    ProfileUser again("SettingInformation");
    ASSERT_EQ(1, again.getConfigInfo()->getPartCount());
    EXPECT_EQ(2, again.getConfigInfo()->getPartInfo(0)->getBootType());
    EXPECT_EQ("ONE", again.getConfigInfo()->getPartInfo(0)->getVolumeLabel());
}

// A station that locks block mode runs without it whatever its profile
// holds, and the lock changes nothing in the profile: its value is kept
// over a save of settings without block mode, as the settings page gives.
TEST_F(ProfileUserTest, ALockedBlockModeIsTheStationsAndTheProfileKeepsIt)
{
    const struct {
        bool locked;
        const char* written;
        bool run;
        const char* saved;  // after a save without block mode
    } cases[] = {{false, "1", true, "0"}, {true, "1", false, "1"}, {true, "01", false, "01"}, {true, "0", false, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locked ? "locked, " : "free, ") + c.written);
        const std::string path = m_folder.write("user.ini", "[SettingInformation]\nblockMode=" + std::string(c.written) +
                                                                "\nPtnCapacity0=100\n");
        useProfile(path);
        UsbConfiguration::instance()->setBlockModeLocked(c.locked);
        ProfileUser profile("SettingInformation");
        Sptr<ConfigInfo> info = profile.getConfigInfo();
        EXPECT_EQ(c.run, info->checkBlockMode());
        info->setBlockMode(false);
        ASSERT_EQ(0, profile.setConfigInfo(info));
        EXPECT_EQ("[SettingInformation]\nblockMode=" + std::string(c.saved) + "\nPtnCapacity0=100\n",
                  test_support::readFile(path));
    }
}

// Labels and copy paths are read in GBK, as the window writes them: the
// bytes of a GBK text are kept, and a text that is not one (a profile saved
// in UTF-8 whose bytes GBK cannot read) refuses the profile naming its key.
TEST_F(ProfileUserTest, LabelsAndPathsAreReadInGbk)
{
    const std::string gbkData = "\xCA\xFD\xBE\xDD";  // 数据
    const std::string utf8Middle = "\xE4\xB8\xAD";      // 中, half a character in GBK
    struct Case {
        std::string key;
        std::string value;
        bool taken;
    } cases[] = {{"VolumeLabel0", gbkData, true},
                 {"VolumeLabel0", utf8Middle, false},
                 {"CopyPath0", "/content/" + gbkData, true},
                 {"CopyPath0", "/content/" + utf8Middle, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + "=" + c.value);
        const std::string path =
            m_folder.write("user.ini", "[SettingInformation]\nPtnCapacity0=100\n" + c.key + "=" + c.value + "\n");
        useProfile(path);
        ProfileUser profile("SettingInformation");
        Sptr<ConfigInfo> info = profile.getConfigInfo();
        if (!c.taken) {
            EXPECT_EQ(path + ": line 3 ([SettingInformation] " + c.key +
                          ") is no GBK text (a UTF-8 file is read with its byte-order mark)",
                      profile.getRefusal());
            continue;
        }
        EXPECT_EQ("", profile.getRefusal());
        EXPECT_EQ(0, info->getRefusalCode());
        ASSERT_EQ(1, info->getPartCount());
        const auto part = info->getPartInfo(0);
        EXPECT_EQ(c.key == "CopyPath0" ? part->getCopyPath() : part->getVolumeLabel(), c.value);
    }
}

// The section is one write: it fails once, naming the file.
TEST_F(ProfileUserTest, AnUnwritableProfileFailsOnceNamingTheFile)
{
    const std::string file = m_folder.file("no-such-folder/user.ini");
    useProfile(file);
    test_support::LogCapture log;
    ProfileUser profile("SettingInformation");
    profile.getConfigInfo()->setVendorCode(0x1234);
    EXPECT_EQ(-1, profile.setConfigInfo(profile.getConfigInfo()));
    EXPECT_TRUE(log.contains("settings of [SettingInformation] not written : " + file));
}

TEST_F(ProfileUserTest, SectionNamesGrowTheirBuffer)
{
    std::string content;
    for (int i = 0; i < 600; ++i) {
        content += "[Section" + std::to_string(i) + "]\nk=v\n";
    }
    useProfile(m_folder.write("many.ini", content));
    ProfileUser profile("SettingInformation");
    EXPECT_EQ(600, profile.decodeSecNames(""));
    EXPECT_EQ("Section599", *profile.getSectionList().back());
}

}  // namespace
