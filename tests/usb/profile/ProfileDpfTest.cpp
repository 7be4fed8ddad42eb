/*
 * Tests ProfileDpf, which reads the [DpfConfig] section of the INI file named by the DpfProfile
 * setting into a DpfConfig and writes one back. The fixture writes a profile plus a one-line
 * configuration pointing at it. readKey then reads single keys straight from the file to check
 * what setDpfConfig wrote. Cases cover narrowed and refused values, menu entries deciding shared
 * switches, paths and texts, an unchanged round trip of the sample, and the values an empty file
 * gives.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TempFolder.h"
#include "platform/ini/Ini.h"
#include "schema/base/UsbConfiguration.h"
#include "usb/profile/ProfileDpf.h"

using Tessor::schema::DpfConfig;
using Tessor::schema::UsbConfiguration;
using Tessor::usb::ProfileDpf;

namespace {

class ProfileDpfTest : public ::testing::Test {
protected:
    std::string useProfile(const std::string& content)
    {
        std::string path = m_folder.write("dpf.ini", content);
        UsbConfiguration::instance(m_folder.write("t.cfg", "DpfProfile string " + path + "\n"));
        return path;
    }
    std::string sample() const
    {
        return test_support::readFile(std::string(TESSOR_SAMPLES) + "/releases/usr/etc/DpfConfig.ini");
    }
    static std::string readKey(const std::string& path, const char* key)
    {
        char buffer[300];
        // "<missing>" comes back for a key the file does not hold.
        GetPrivateProfileStringA("DpfConfig", key, "<missing>", buffer, sizeof buffer, path.c_str());
        return buffer;
    }
    test_support::TempFolder m_folder;
};

TEST_F(ProfileDpfTest, ValuesKeepTheirWidthsAndPlaces)
{
    std::string path = useProfile("[DpfConfig]\nKeyDetMin=300\nMaxPhotoCount=70000\nIdleVal=65537\n"
                                  "OSDColMin=1\nOSDRowMin=2\nOSDRowMax=3\nOSDColMax=4\nMainMenuExitStyle=2\n"
                                  "CurColour=0x123456\nClockMenuEn=0\nClockMenuPosition=9\n");
    // Values wider than their fields are narrowed: KeyDetMin 300 reads 44 (300-256), MaxPhotoCount
    // 70000 reads 4464 (70000-65536), IdleVal 65537 reads 1, and MainMenuExitStyle 2 reads style
    // 1.
    ProfileDpf profile("DpfConfig");
    Sptr<DpfConfig> config = profile.getDpfConfig();
    EXPECT_STREQ("DpfConfigFromIni", config->getName());
    EXPECT_EQ(44, config->getHwControl()->KeyDetMin);
    EXPECT_EQ(4464u, config->getMaxImagesCount());
    EXPECT_EQ(1, config->getHwControl()->IdleVal);
    // Coordinate 0 takes OSDColMin as Top, OSDRowMin as Left, OSDRowMax as Right and OSDColMax as
    // Bottom.
    const Tessor::schema::ItemCoordinate* osd = config->getCoordinate(0);
    EXPECT_EQ(1, osd->Top);
    EXPECT_EQ(2, osd->Left);
    EXPECT_EQ(3, osd->Right);
    EXPECT_EQ(4, osd->Bottom);
    EXPECT_EQ(1, config->getMenuCfg()->getMenuList(0)->getStyle());
    EXPECT_EQ(0x123456, config->getStateControl()->CurColour);
    EXPECT_FALSE(config->getMenuCfg()->getSubMenuItem(0, 0)->getState());
    EXPECT_EQ(9, config->getMenuCfg()->getSubMenuItem(0, 0)->getPosition());

    // Writing back stores the narrowed values, not those first read from the file.
    ASSERT_EQ(0, profile.setDpfConfig(config));
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {{"KeyDetMin", "44"}, {"MaxPhotoCount", "4464"}, {"MainMenuExitStyle", "1"},
                 {"OSDColMin", "1"},  {"CurColour", "0x123456"},  {"ClockMenuEn", "0"},
                 {"ClockMenuPosition", "9"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, readKey(path, c.key)) << c.key;
    }
}

// Each key takes what the field it is written into on the device holds;
// the sample profile's values all fit.
TEST_F(ProfileDpfTest, AValueItsFieldCannotHoldIsRefused)
{
    useProfile(sample());
    EXPECT_EQ("", ProfileDpf("DpfConfig").getRefusal());
    struct Case {
        const char* key;
        const char* value;
        const char* range;
    } cases[] = {{"KeyDetMin", "300", "0..255"},        {"MaxPhotoCount", "70000", "0..65535"},
                 {"SlideEn", "2", "0..1"},               {"MainMenuExitStyle", "2", "0..1"},
                 {"CurColour", "0x1000000", "0..16777215"}, {"ClockMenusubFun", "-1", "0..255"},
                 {"OSDRowMax", "abc", "0..255"},         {"TotalTextNum", "", "0..2147483647"}};
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the sample and changes one key, so the refusal
        // names only that key. Empty and non-numeric text are refused as well as out-of-range
        // numbers.
        const std::string path = useProfile(sample());
        ASSERT_NE(0, WritePrivateProfileStringA("DpfConfig", c.key, c.value, path.c_str()));
        EXPECT_EQ(path + ": [DpfConfig] " + c.key + "=" + c.value + " is not a number of " + c.range,
                  ProfileDpf("DpfConfig").getRefusal());
    }
}

TEST_F(ProfileDpfTest, MenuEntriesDecideTheSharedKeys)
{
    std::string path = useProfile(sample());
    ProfileDpf profile("DpfConfig");
    Sptr<DpfConfig> config = profile.getDpfConfig();
    config->getStateControl()->CarlendarEn = true;
    config->getStateControl()->AnalogClockEn = true;
    // Turning off items 26 and 24 of menu 6 writes CarlendarEn and AnalogClockEn as 0, even though
    // both state fields were set true.
    config->getMenuCfg()->getSubMenuItem(6, 26)->setState(false);
    config->getMenuCfg()->getSubMenuItem(6, 24)->setState(false);
    ASSERT_EQ(0, profile.setDpfConfig(config));
    EXPECT_EQ("0", readKey(path, "CarlendarEn"));
    EXPECT_EQ("0", readKey(path, "AnalogClockEn"));
}

TEST_F(ProfileDpfTest, FoldersAndTexts)
{
    std::string path = useProfile(sample());
    ProfileDpf profile("DpfConfig");
    Sptr<DpfConfig> config = profile.getDpfConfig();
    EXPECT_EQ("releases\\dpf\\movie\\", config->getHome4Movie());
    EXPECT_EQ("LCD128x128", config->getLcdTpye());
    // Only the movie folder is written: PhotoPath and EbookTextPath keep the sample's values
    // despite setHome4Photo, and the 60-character LCD type is stored cut to 49.
    config->setHome4Photo("elsewhere");
    config->setHome4Movie("movies");
    config->SetLcdTpye(std::string(60, 'T'));
    ASSERT_EQ(0, profile.setDpfConfig(config));
    EXPECT_EQ("releases\\dpf\\photo\\", readKey(path, "PhotoPath"));
    EXPECT_EQ("releases\\dpf\\ebook\\", readKey(path, "EbookTextPath"));
    EXPECT_EQ("movies", readKey(path, "MoviePath"));
    EXPECT_EQ(std::string(49, 'T'), readKey(path, "Lcd_Type"));
}

TEST_F(ProfileDpfTest, SampleRoundTripsUnchanged)
{
    std::string path = useProfile(sample());
    ProfileDpf profile("DpfConfig");
    ASSERT_EQ(0, profile.setDpfConfig(profile.getDpfConfig()));
    // A read followed by a write must leave the sample byte for byte the same.
    EXPECT_EQ(sample(), test_support::readFile(path));
}

TEST_F(ProfileDpfTest, MissingFileGivesZerosAndNone)
{
    // An empty profile gives zeros, false and the text NONE for every field checked.
    useProfile("");
    Sptr<DpfConfig> config = ProfileDpf("DpfConfig").getDpfConfig();
    EXPECT_EQ(0, config->getHwControl()->KeyDetMax);
    EXPECT_FALSE(config->getStateControl()->SlideEn);
    EXPECT_EQ(0u, config->getMaxImagesCount());
    EXPECT_EQ(0, config->getCoordinate(9)->Bottom);
    EXPECT_FALSE(config->getMenuCfg()->getSubMenuItem(7, 29)->getState());
    EXPECT_EQ("NONE", config->getHome4Movie());
    EXPECT_EQ("NONE", config->getLcdTpye());
}

TEST(DpfMenus, BuiltInTable)
{
    Tessor::schema::DpfMenuCfg menus("menus");
    // The table reports 7 menus, yet menu 5 has no list and menu 3 has no items. Positions need
    // not follow item indexes: items 4 and 5 of menu 0 sit at 6 and 5.
    EXPECT_EQ(7, menus.getCount());
    EXPECT_EQ(0, menus.getMenuList(3)->getCount());
    EXPECT_FALSE(menus.getMenuList(5));
    const Tessor::schema::DpfMenuItem* usb = menus.getSubMenuItem(0, 4);
    EXPECT_EQ("MainL0UsbConnect", usb->getMenuName());
    EXPECT_EQ(6, usb->getPosition());
    EXPECT_EQ(5, menus.getSubMenuItem(0, 5)->getPosition());
    EXPECT_FALSE(menus.getSubMenuItem(1, 13));
    EXPECT_EQ("L0Clock", menus.getMenuList(2)->getMenuName());
    EXPECT_EQ(4, menus.getMenuList(2)->getCount());
}

}  // namespace
