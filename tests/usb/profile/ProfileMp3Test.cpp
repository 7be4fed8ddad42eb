/*
 * Tests how ProfileMp3 reads and writes the Mp3Config section of the profile file named by the
 * test configuration. Each test first calls useProfile to write an ini file and a configuration
 * that points at it. It then builds a fresh ProfileMp3, which reads whatever that configuration
 * currently names. Reads are checked through the serialized record, block fields and refusal
 * texts. Writes are checked through the file's keys and text.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TempFolder.h"
#include "platform/ini/Ini.h"
#include "schema/base/UsbConfiguration.h"
#include "usb/profile/ProfileMp3.h"

using Tessor::schema::Mp3Config;
using Tessor::schema::UsbConfiguration;
using Tessor::usb::ProfileMp3;

namespace {

class ProfileMp3Test : public ::testing::Test {
protected:
    // The profile file is written before the configuration naming it is installed. Each call
    // rewrites both files, so a later ProfileMp3 reads only the latest content.
    std::string useProfile(const std::string& content)
    {
        std::string path = m_folder.write("mp3.ini", content);
        UsbConfiguration::instance(m_folder.write("t.cfg", "Mp3Profile string " + path + "\n"));
        return path;
    }
    std::string readKey(const std::string& path, const char* key)
    {
        // The "<missing>" default keeps an absent key apart from an empty value. Values longer
        // than 31 characters would come back cut.
        char buffer[32];
        GetPrivateProfileStringA("Mp3Config", key, "<missing>", buffer, sizeof buffer, path.c_str());
        return buffer;
    }
    test_support::TempFolder m_folder;
};

TEST_F(ProfileMp3Test, SampleProfileGivesTheDefaults)
{
    useProfile(test_support::readFile(std::string(TESSOR_SAMPLES) + "/releases/usr/etc/Mp3Config.ini"));
    Sptr<Mp3Config> fromIni = ProfileMp3("Mp3Config").getMp3Config();
    Mp3Config defaults("defaults");
    // Zero-filled so that bytes serialize leaves untouched compare equal, not as stack garbage.
    unsigned char a[Mp3Config::RECORD_SIZE] = {};
    unsigned char b[Mp3Config::RECORD_SIZE] = {};
    fromIni->serialize(a);
    defaults.serialize(b);
    EXPECT_EQ(0, memcmp(a, b, sizeof a));
    EXPECT_STREQ("Mp3ConfigFromIni", fromIni->getName());
}

// Each key takes what its field of the device's record holds; the sample
// profile's values all fit, the clock divider's default among them.
TEST_F(ProfileMp3Test, AValueItsFieldCannotHoldIsRefused)
{
    const std::string sample = test_support::readFile(std::string(TESSOR_SAMPLES) + "/releases/usr/etc/Mp3Config.ini");
    useProfile(sample);
    // The unedited sample must pass, so each refusal below comes from its one edited key alone.
    EXPECT_EQ("", ProfileMp3("Mp3Config").getRefusal());
    struct Case {
        const char* key;
        const char* value;
        const char* range;
    } cases[] = {{"NandEn", "2", "0..1"},
                 {"bDecStaBufNum", "256", "0..255"},
                 {"wCmdRetry", "65536", "0..65535"},
                 {"bClkDiv", "70000", "0..65535"},
                 {"bBufNum", "-1", "0..255"}};
    for (const Case& c : cases) {
        // Each case starts from the sample again, so only one bad key is ever in the file. For
        // example, bClkDiv=70000 must be refused as not a number of 0..65535.
        const std::string path = useProfile(sample);
        ASSERT_NE(0, WritePrivateProfileStringA("Mp3Config", c.key, c.value, path.c_str()));
        EXPECT_EQ(path + ": [Mp3Config] " + c.key + "=" + c.value + " is not a number of " + c.range,
                  ProfileMp3("Mp3Config").getRefusal());
    }
}

TEST_F(ProfileMp3Test, OddFields)
{
    // bBufNum, bCsSel and bSpmCsSel are checked in LcmCfg and SpiCfg. The two cases at field 0 and
    // 1 expect 0, as the profile sets nothing else.
    useProfile("[Mp3Config]\nbBufNum=5\nbCsSel=6\nbSpmCsSel=7\n");
    ProfileMp3 profile("Mp3Config");
    Sptr<Mp3Config> config = profile.getMp3Config();
    using Tessor::schema::Mp3Block;
    // Each case names a block, a field index and the value the field must hold after reading.
    struct Case {
        Mp3Block* block;
        int field;
        int value;
    } cases[] = {{config->getSpiCfg().get(), 0, 0},
                 {config->getI2cCfg().get(), 1, 0},
                 {config->getLcmCfg().get(), 3, 6},
                 {config->getLcmCfg().get(), 4, 5},
                 {config->getSpiCfg().get(), 4, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, c.block->getField(c.field)) << c.block->getName() << " " << c.field;
    }
}

TEST_F(ProfileMp3Test, SavingWritesEveryKeyFromItsOwnBlock)
{
    std::string path = useProfile("[Mp3Config]\n");
    ProfileMp3 profile("Mp3Config");
    Sptr<Mp3Config> config(new Mp3Config("edited"));
    config->getSysCfg()->set("NandEn", 1);
    config->getSpiCfg()->set("bSpmCsSel", 2);
    config->getSpiCfg()->set("bBufNum", 9);
    config->getLcmCfg()->set("bCsSel", 3);
    config->getLcmCfg()->set("bBufNum", 4);
    config->getKeyCfg()->set("bLedMode", 8);
    // bClkDiv is never set here, yet it is expected as 15000 from the new Mp3Config's own values.
    ASSERT_EQ(0, profile.setMp3Config(config));
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {{"NandEn", "1"}, {"bSpmCsSel", "2"}, {"bCsSel", "3"}, {"bBufNum", "4"}, {"bLedMode", "8"},
                 {"bClkDiv", "15000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, readKey(path, c.key)) << c.key;
    }
    std::string text = test_support::readFile(path);
    // bBufNum is set in both SpiCfg (9) and LcmCfg (4). The file holds one bBufNum line, carrying
    // 4.
    EXPECT_EQ(text.find("bBufNum="), text.rfind("bBufNum="));

    Sptr<Mp3Config> back = ProfileMp3("Mp3Config").getMp3Config();
    EXPECT_EQ(2, back->getSpiCfg()->get("bSpmCsSel"));
    // When the file is read back, the shared key goes to LcmCfg only, so SpiCfg's bBufNum is 0.
    EXPECT_EQ(0, back->getSpiCfg()->get("bBufNum"));
    EXPECT_EQ(3, back->getLcmCfg()->get("bCsSel"));
    EXPECT_EQ(4, back->getLcmCfg()->get("bBufNum"));
    EXPECT_EQ(8, back->getKeyCfg()->get("bLedMode"));
}

TEST_F(ProfileMp3Test, MissingSectionGivesZeros)
{
    // A file without the Mp3Config section leaves every byte of the record 0, even though another
    // section sets NandEn.
    useProfile("[Other]\nNandEn=1\n");
    Sptr<Mp3Config> config = ProfileMp3("Mp3Config").getMp3Config();
    unsigned char record[Mp3Config::RECORD_SIZE] = {};
    config->serialize(record);
    for (int i = 0; i < Mp3Config::RECORD_SIZE; ++i) {
        EXPECT_EQ(0, record[i]) << i;
    }
}

}  // namespace
