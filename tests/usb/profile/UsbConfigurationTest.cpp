/*
 * Tests how UsbConfiguration reads a station's tessor.cfg, whose lines each hold a tag, a type
 * word and a value, and how checkStation then decides whether the station may start. Each test
 * writes a file into a temporary folder through the fixture's load, which hands the path to the
 * singleton and returns the instance, so every load replaces what the one before read. Values are
 * checked through the getters. What the reader tells is caught from standard output, standard
 * error or the log, and refusals are matched against the cause string checkStation fills. Tests
 * that expect checkStation to pass give a device library, a sample file path and a user profile.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/LogCapture.h"
#include "support/SavedText.h"
#include "platform/taval/Taval.h"
#include "schema/base/UsbConfiguration.h"

using Tessor::schema::UsbConfiguration;

namespace {

// Sets every tag once. The text starts with a UTF-8 byte-order mark, holds a comment line, ends in
// CRLF and gives back-slashed paths, which the getters return with forward slashes, as
// FlashProfile and ScanCode show. Version 01020304 is read pair by pair from the low byte up, so
// it gives 0x04030201.
const char* const FULL_CONFIG =
    "\xEF\xBB\xBFUser_Name        string  operator one\n"
    "# factory station\n"
    "Display_Name     string  Station 1\n"
    "Pass_Word        string  secret99\n"
    "Log_Size         int     2048\n"
    "Log_Level        int     6\n"
    "LogFilename      string  tessor\n"
    "WatchDog_Time    int     9\n"
    "Device_Name      string  UDISK\n"
    "Timeout          int     30\n"
    "PlugIn           list    Udisk  udisk\n"
    "Device_Count     int     4\n"
    "FlashProfile     string  releases\\usr\\etc\\FlashChip.ini\n"
    "LcdProfile       string  lcd.ini\n"
    "UserProfile      string  user.ini\n"
    "DpfProfile       string  dpf.ini\n"
    "Mp3Profile       string  mp3.ini\n"
    "ScanCode         list    6706  code\\scan6706.bin\n"
    "UdiskCode        list    6716  udisk6716.bin\n"
    "DpfCode          list    6716V31  dpf.bin\n"
    "DpfSupport       bool    True\n"
    "Mp3Support       bool    True\n"
    "CurrentFunction  string  UDiskFactory\n"
    "ChipSet          string  6716\n"
    "SampleFile       string  sample.dat\n"
    "BootFile         string  boot\n"
    "LoginFile        string  Login.iso\n"
    "LocaleFile       list    sChinese  zh_CN.ini\n"
    "UpperRation      int     90\n"
    "Version          string  01020304\n"
    "CfgTableCount    int     2\r\n";

class UsbConfigurationTest : public ::testing::Test {
protected:
    // Writes content as tessor.cfg in the temporary folder, loads it into the singleton and
    // returns that instance. The tests expect each call to show only the new file's values, so one
    // test may load several files in turn.
    UsbConfiguration* load(const std::string& content)
    {
        UsbConfiguration::instance(m_folder.write("tessor.cfg", content));
        return UsbConfiguration::instance();
    }
    // The lines of a factory station that starts: a device library, a
    // folder for the scan samples and a user profile to keep its serial
    // numbers in.
    std::string station()
    {
        return "PlugIn list UsbMgr udisk\nSampleFile string " + m_folder.file("s.dat") + "\nUserProfile string " +
               m_folder.write("user.ini", "[SettingInformation]\n") + "\n";
    }
    // Temporary folder that holds the configuration and the profiles its lines point at; write
    // returns the full path of the file it writes, and file only builds a path in the folder.
    test_support::TempFolder m_folder;
};

// Every getter returns what FULL_CONFIG sets: the hardware version is found from the chip set
// through usbDeviceFindHwVersion, a language with no LocaleFile line gives a null file name, and
// block mode is not locked.
TEST_F(UsbConfigurationTest, EveryTagTakesItsValue)
{
    UsbConfiguration* c = load(FULL_CONFIG);
    EXPECT_EQ("operator one", c->getUserName());
    EXPECT_EQ("Station 1", c->getDisplayName());
    EXPECT_EQ("secret99", c->getPassword());
    EXPECT_EQ(2048, c->getLogSize());
    EXPECT_EQ(6, c->getLogLevel());
    EXPECT_EQ("tessor", c->getLogFilename());
    EXPECT_EQ(9, c->getWatchDogTime());
    EXPECT_EQ("UDISK", c->getDeviceName());
    EXPECT_EQ(30, c->getTimeout());
    EXPECT_EQ("udisk", c->getPlugIns().at("Udisk"));
    EXPECT_EQ(4, c->getDeviceCount());
    EXPECT_EQ("releases/usr/etc/FlashChip.ini", c->getFlashFileName());
    EXPECT_EQ("lcd.ini", c->getLcdFileName());
    EXPECT_EQ("user.ini", c->getUserFileName());
    EXPECT_EQ("dpf.ini", c->getDpfFileName());
    EXPECT_EQ("mp3.ini", c->getMp3FileName());
    EXPECT_EQ(std::list<std::string>{"code/scan6706.bin"}, *c->getScanCodeList(Tessor::schema::CHIPSET_6706));
    EXPECT_EQ(std::list<std::string>{"udisk6716.bin"}, *c->getUdiskCodeList());
    EXPECT_EQ(std::list<std::string>{"dpf.bin"}, *c->getDpfCodeList(Tessor::schema::CHIPSET_6716V31));
    EXPECT_TRUE(c->isDpfSupport());
    EXPECT_TRUE(c->isMp3Support());
    EXPECT_EQ(Tessor::schema::FUNCTION_FACTORY, c->getCurrentFunction());
    EXPECT_EQ(Tessor::schema::CHIPSET_6716, c->getChipSet());
    EXPECT_STREQ(usbDeviceFindHwVersion(Tessor::schema::CHIPSET_6716)->name, c->getHwVersionName());
    EXPECT_EQ(300, c->getHwVersion()->version);
    EXPECT_EQ("sample.dat", c->getSampleFileName());
    EXPECT_EQ("boot", c->getBootFile());
    EXPECT_EQ("Login.iso", c->getLoginIsoFile());
    EXPECT_STREQ("zh_CN.ini", c->getLocaleFileName(Tessor::schema::LANG_SCHINESE));
    EXPECT_EQ(nullptr, c->getLocaleFileName(Tessor::schema::LANG_TCHINESE));
    EXPECT_EQ(90, c->getUpperRation());
    // The pairs 01, 02, 03 and 04 fill the bytes from the lowest up, giving 0x04030201.
    EXPECT_EQ(0x04030201, c->getVersion().getVersion());
    EXPECT_EQ(2, c->getCfgTableCount());
    EXPECT_FALSE(c->isBlockModeLocked());
}

// Each bad value leaves the field at its default and never takes a
// neighbour's value.
TEST_F(UsbConfigurationTest, BadValuesKeepTheDefaults)
{
    UsbConfiguration* c = load(
        "Log_Size int 77\n"
        "Device_Count int lots\n"
        "Log_Size int many\n"
        "WatchDog_Time int x5\n"
        "Timeout int -\n"
        "UpperRation int none\n"
        "CfgTableCount int two\n"
        "Log_Level int eleven\n"
        "PlugIn list OnlyOneWord\n"
        "ScanCode list 6706\n"
        "UdiskCode list 6716\n"
        "DpfCode list 6716V31\n"
        "LocaleFile list sChinese\n"
        "LocaleFile list French fr.ini\n"
        "DpfSupport bool true\n"
        "Mp3Support bool TRUE\n"
        "CurrentFunction string Login\n"
        "ChipSet string 9999\n"
        "Version string 0102030\n");
    // Log_Size int 77 comes first, so the later unreadable Log_Size leaves 77 in place rather than
    // putting back the default 6144.
    EXPECT_EQ(77, c->getLogSize());
    EXPECT_EQ(0, c->getDeviceCount());
    // The defaults these unreadable lines fall back to: watchdog 5 s, timeout, device count and
    // upper ration 0, one configuration table and log level 0.
    EXPECT_EQ(5, c->getWatchDogTime());
    EXPECT_EQ(0, c->getTimeout());
    EXPECT_EQ(0, c->getUpperRation());
    EXPECT_EQ(1, c->getCfgTableCount());
    EXPECT_EQ(0, c->getLogLevel());
    // A list line with only one word after the type word adds nothing, and a LocaleFile language
    // other than sChinese or tChinese leaves the locale map empty.
    EXPECT_TRUE(c->getPlugIns().empty());
    EXPECT_TRUE(c->getScanCodeList(Tessor::schema::CHIPSET_6706)->empty());
    EXPECT_TRUE(c->getUdiskCodeList(Tessor::schema::CHIPSET_6716)->empty());
    EXPECT_TRUE(c->getDpfCodeList(Tessor::schema::CHIPSET_6716V31)->empty());
    EXPECT_TRUE(c->getLocaleMap().empty());
    // Only the exact word True switches a support flag on: true and TRUE leave both flags off.
    EXPECT_FALSE(c->isDpfSupport());
    EXPECT_FALSE(c->isMp3Support());
    // Login is no known function name, so the function keeps its default, the factory one; 9999
    // names no chip and gives CHIPSET_UNKNOWN, whose name is Unknown.
    EXPECT_EQ(Tessor::schema::FUNCTION_FACTORY, c->getCurrentFunction());
    EXPECT_EQ(Tessor::schema::CHIPSET_UNKNOWN, c->getChipSet());
    EXPECT_STREQ("Unknown", c->getHwVersionName());
    // Seven digits make three whole pairs and the odd last digit is dropped: 0x030201, shown as
    // 01.02.03. with its trailing dot.
    EXPECT_EQ(0x030201, c->getVersion().getVersion());
    EXPECT_STREQ("01.02.03.", c->getVersion().getVersionString());
}

// A level outside 0..10 is replaced by 4, while both ends of the range are kept: 11 and -1 give 4,
// and 10 and 0 stay as written.
TEST_F(UsbConfigurationTest, LogLevelRange)
{
    struct Case {
        const char* value;
        int level;
    } cases[] = {{"11", 4}, {"-1", 4}, {"10", 10}, {"0", 0}};
    for (const Case& k : cases) {
        EXPECT_EQ(k.level, load(std::string("Log_Level int ") + k.value + "\n")->getLogLevel()) << k.value;
    }
}

// The device count is honoured only in the factory function; UDiskUser, and Kelvo, which gives the
// login function, report one device whatever Device_Count says.
TEST_F(UsbConfigurationTest, DeviceCountOnlyInFactoryFunction)
{
    EXPECT_EQ(1, load("Device_Count int 8\nCurrentFunction string UDiskUser\n")->getDeviceCount());
    EXPECT_EQ(8, load("Device_Count int 8\nCurrentFunction string UDiskFactory\n")->getDeviceCount());
    UsbConfiguration* login = load("Device_Count int 8\nCurrentFunction string Kelvo\n");
    EXPECT_EQ(Tessor::schema::FUNCTION_LOGIN, login->getCurrentFunction());
    EXPECT_EQ(1, login->getDeviceCount());
}

// Comments, blank lines, short lines, trailing blanks, repeated tags, an unknown tag and a last
// line without a newline, all read in one file.
TEST_F(UsbConfigurationTest, LineRules)
{
    test_support::LogCapture log;
    // Unknown tags are printed on standard output; the other notices go to the log that LogCapture
    // catches.
    testing::internal::CaptureStdout();
    // With the 20 characters of "Display_Name string " in front, the line is exactly 1500
    // characters long.
    std::string longValue(1500 - 20, 'v');
    UsbConfiguration* c = load(
        "#User_Name string commented out\n"
        "   #Hidden string x\n"
        "Timeout int\n"
        "Timeout int   \t \n"
        "Lonely\n"
        "\n"
        "   \t\n"
        "Display_Name string " + longValue + "\n"
        "User_Name   string   a name  with   blanks   \n"
        "PlugIn list A udisk\n"
        "PlugIn list A udisk\n"
        "LocaleFile list tChinese first.ini\n"
        "LocaleFile list tChinese second.ini\n"
        "Bogus_Tag string x\n"
        "Device_Name string last line without newline");
    std::string out = testing::internal::GetCapturedStdout();
    // Only a line whose first character is # is a comment: #Hidden after leading blanks is read as
    // a tag and told unknown, while the commented User_Name line is never printed.
    EXPECT_NE(std::string::npos, out.find("Unknown Tag : #Hidden \n"));
    EXPECT_NE(std::string::npos, out.find("Unknown Tag : Bogus_Tag \n"));
    EXPECT_EQ(std::string::npos, out.find("User_Name"));
    // A line with fewer than three words, or whose value is only blanks and tabs, is told with its
    // line number and its text, and sets nothing.
    EXPECT_TRUE(log.contains("Line 3 has too few arguments: Timeout int"));
    EXPECT_TRUE(log.contains("Line 4 has too few arguments: Timeout int ("));
    EXPECT_TRUE(log.contains("Line 5 has too few arguments: Lonely"));
    // The 1500-character line arrives whole, as one line.
    EXPECT_EQ(longValue, c->getDisplayName());
    EXPECT_FALSE(log.contains("Line 9 "));
    // Runs of blanks inside a value stay as written; only the blanks around it are cut.
    EXPECT_EQ("a name  with   blanks", c->getUserName());
    EXPECT_EQ("udisk", c->getPlugIns().at("A"));
    EXPECT_STREQ("second.ini", c->getLocaleFileName(Tessor::schema::LANG_TCHINESE));
    EXPECT_EQ("last line without newline", c->getDeviceName());
    // A tag the file never names is told missing and keeps its default.
    EXPECT_TRUE(log.contains("Tag CfgTableCount is missing, default used"));
}

// Each rejected or defaulted value reaches the operator on standard error
// with its file, line and tag, whatever the log level.
TEST_F(UsbConfigurationTest, RejectedValuesAreToldWithFileLineAndTag)
{
    // Each case is one line alone in the file and the start of what standard error must then hold
    // about it. A number too large for an int, such as 99999999999 or 2147483648, is told as
    // outside the range rather than as not decimal.
    struct Case {
        const char* line;
        const char* told;
    } cases[] = {
        {"Device_Count int many", "value 'many' of tag Device_Count is not a decimal number"},
        {"Device_Count int 0x10", "value '0x10' of tag Device_Count is not a decimal number"},
        {"Device_Count int 65", "value '65' of tag Device_Count is outside 1..64"},
        {"Device_Count int 99999999999", "value '99999999999' of tag Device_Count is outside 1..64"},
        {"Log_Size int 99999999999", "value '99999999999' of tag Log_Size is outside 64..2097151"},
        {"Log_Size int 2097152", "value '2097152' of tag Log_Size is outside 64..2097151"},
        {"Log_Size int 0", "value '0' of tag Log_Size is outside 64..2097151"},
        {"Log_Size int -4", "value '-4' of tag Log_Size is outside 64..2097151"},
        {"Timeout int 4abc", "value '4abc' of tag Timeout is not a decimal number"},
        {"WatchDog_Time int 2147483648", "value '2147483648' of tag WatchDog_Time is outside"},
        {"Log_Level int 11", "value '11' of tag Log_Level is outside 0..10, level 4 used"},
        {"PlugIn list One", "tag PlugIn needs two words: One"},
        {"Bogus_Tag string x", "unknown tag Bogus_Tag, line ignored"},
        {"Timeout int", "Line 1 has too few arguments: Timeout int"},
        {"Version string 0102030", "value '0102030' of tag Version is not up to four pairs of digits, version "
                                   "'01.02.03.' used"},
        {"Version string 0102030405", "value '0102030405' of tag Version is not up to four pairs of digits"},
    };
    const std::string where = m_folder.file("tessor.cfg") + " line 1: ";
    for (const Case& k : cases) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        UsbConfiguration* c = load(std::string(k.line) + "\n");
        testing::internal::GetCapturedStdout();
        std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, told.find(where + k.told)) << k.line << "\n" << told;
        // A refused value leaves the defaults in place: log size 6144, timeout 0 and watchdog 5 s.
        EXPECT_EQ(6144, c->getLogSize()) << k.line;
        EXPECT_EQ(0, c->getTimeout()) << k.line;
        EXPECT_EQ(5, c->getWatchDogTime()) << k.line;
        // User_Name is absent from each one-line file, so it is told missing with the file's path
        // as well.
        EXPECT_NE(std::string::npos, told.find("tessor.cfg: Tag User_Name is missing, default used"));
    }
    // Both ends of the Log_Size range, 64 and 2097151, are kept and draw no message, even with a
    // blank after the number.
    for (const int bound : {UsbConfiguration::LOG_SIZE_MIN, UsbConfiguration::LOG_SIZE_MAX}) {
        testing::internal::CaptureStderr();
        UsbConfiguration* c = load("Log_Size int " + std::to_string(bound) + " \n");
        EXPECT_EQ(bound, c->getLogSize());
        EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStderr().find("Log_Size"));
    }
}

// A refused value stops the station: its tag is not told missing as well,
// as if a default were used; a tag the file lacks still is.
TEST_F(UsbConfigurationTest, ARefusedTagIsNotToldMissing)
{
    // Standard output is caught as well so nothing printed there reaches the test's own output.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    load("CurrentFunction string Bogus\nTimeout int 4abc\n");
    testing::internal::GetCapturedStdout();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, told.find("value 'Bogus' of tag CurrentFunction is none of")) << told;
    EXPECT_NE(std::string::npos, told.find("value '4abc' of tag Timeout is not a decimal number")) << told;
    EXPECT_EQ(std::string::npos, told.find("Tag CurrentFunction is missing")) << told;
    EXPECT_EQ(std::string::npos, told.find("Tag Timeout is missing")) << told;
    EXPECT_NE(std::string::npos, told.find("Tag User_Name is missing, default used")) << told;
}

// A file without a setting is refused for that, told first and alone: not
// as thirty tags missing and then no device library.
TEST_F(UsbConfigurationTest, AFileWithoutSettingsIsRefusedForThatAlone)
{
    const std::string file = m_folder.file("tessor.cfg");
    struct Case {
        std::string content;
        std::string cause;
    } cases[] = {
        {"", file + ": the file is empty, the station has nothing to run"},
        {"# a station\n\n   \t\n#PlugIn list UsbMgr udisk\n",
         file + ": the file holds no setting, only comments and blank lines, the station has nothing to run"},
        {"\xEF\xBB\xBF\r\n", file + ": the file holds no setting, only comments and blank lines, the station has "
                                   "nothing to run"},
    };
    // A byte-order mark and a CRLF alone count as a file with no setting, the same as comments and
    // blank lines.
    for (const Case& k : cases) {
        testing::internal::CaptureStderr();
        std::string cause;
        // checkStation refuses each file and writes its cause, with a newline, as the whole of
        // standard error.
        EXPECT_FALSE(load(k.content)->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause));
        EXPECT_EQ(k.cause + "\n", testing::internal::GetCapturedStderr());
        EXPECT_EQ(k.cause, cause);
    }
}

// A setting given twice is told with its file, tag and both lines; the
// later line is used. A name of PlugIn or LocaleFile counts as a setting of
// its own; code lines add images to their chip's list.
TEST_F(UsbConfigurationTest, ASettingGivenTwiceIsToldAndTheLaterLineUsed)
{
    const std::string where = m_folder.file("tessor.cfg") + " line ";
    testing::internal::CaptureStderr();
    UsbConfiguration* c = load("Log_Level int 3\n"
                               "PlugIn list UsbMgr udisk\n"
                               "PlugIn list Other udisk\n"
                               "LocaleFile list sChinese first.ini\n"
                               "# Log_Level int 9\n"
                               "Log_Level int 5\n"
                               "ScanCode list 6716 one.img\n"
                               "ScanCode list 6716 two.img\n"
                               "LocaleFile list sChinese second.ini\n"
                               "PlugIn list UsbMgr udisk\n"
                               "LocaleFile list tChinese third.ini\n"
                               "Log_Level int 6\n");
    const std::string told = testing::internal::GetCapturedStderr();
    for (const char* line : {"6: tag Log_Level is given twice, on line 1 and on line 6: line 6 is used\n",
                             "12: tag Log_Level is given twice, on line 6 and on line 12: line 12 is used\n",
                             "9: tag LocaleFile sChinese is given twice, on line 4 and on line 9: line 9 is used\n",
                             "10: tag PlugIn UsbMgr is given twice, on line 2 and on line 10: line 10 is used\n"}) {
        EXPECT_NE(std::string::npos, told.find(where + line)) << told;
    }
    size_t twice = 0;
    for (size_t at = told.find("given twice"); at != std::string::npos; at = told.find("given twice", at + 1)) {
        ++twice;
    }
    // Only four repeats: the second ScanCode 6716 adds an image, and PlugIn Other and LocaleFile
    // tChinese are other names, not repeats.
    EXPECT_EQ(4u, twice) << told;
    EXPECT_EQ(6, c->getLogLevel());
    // Both plug-in names stay in the map; the repeated UsbMgr line only rewrites its own entry.
    EXPECT_EQ((std::map<std::string, std::string>{{"Other", "udisk"}, {"UsbMgr", "udisk"}}), c->getPlugIns());
    EXPECT_STREQ("second.ini", c->getLocaleFileName(Tessor::schema::LANG_SCHINESE));
    EXPECT_EQ((std::list<std::string>{"one.img", "two.img"}), *c->getScanCodeList(Tessor::schema::CHIPSET_6716));
}

// A line longer than any buffer is one line: a comment stays a comment to
// its end, the lines after it keep their numbers, and a value is taken
// whole. A line the reader cannot take stops the station with its number.
TEST_F(UsbConfigurationTest, LongLinesAreReadWhole)
{
    const std::string station = "PlugIn list UsbMgr udisk\nSampleFile string " + m_folder.file("s.dat") + "\n";
    // A reader of 1,023-byte pieces would take the tail as a line of its own.
    const std::string comment = "#" + std::string(1022, ' ') + "Device_Count int 7\n";
    const std::string path = "code/" + std::string(1500, 'p') + ".img";
    testing::internal::CaptureStderr();
    UsbConfiguration* c = load(station + "Device_Count int 4\n" + comment + "ScanCode list 6716 " + path + "\n");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(4, c->getDeviceCount());
    // The 1500-character image path is kept whole in the chip's list.
    EXPECT_EQ(std::list<std::string>{path}, *c->getScanCodeList(Tessor::schema::CHIPSET_6716));
    EXPECT_EQ(std::string::npos, told.find("line 4")) << told;

    const std::string where = m_folder.file("tessor.cfg") + " line ";
    struct Case {
        std::string config;
        std::string cause;
    } cases[] = {
        {station + "#" + std::string(3000, 'c') + "\nCfgTableCount int 0\n",
         where + "4: value '0' of tag CfgTableCount is outside 1..16"},
        {station + "Timeout int 3" + std::string(1, '\0') + " #\n" + "Version string 01\n",
         where + "3: the line holds a NUL byte: the file is not a text file (a UTF-16 file is read with its "
                 "byte-order mark)"},
    };
    for (const Case& k : cases) {
        testing::internal::CaptureStderr();
        std::string cause;
        // The station has no user profile either, yet the cause is exactly the refused line.
        EXPECT_FALSE(load(k.config)->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(k.cause, cause);
    }
}

// A station that cannot serve a port, has no device library or no folder
// for its scan samples is refused with the tag and value that cause it.
TEST_F(UsbConfigurationTest, StationCheckNamesTheCause)
{
    const std::string station = this->station();
    // Names the user.ini that station() has just written, for cases that leave out the plug-in or
    // the sample file.
    const std::string profile = "UserProfile string " + m_folder.file("user.ini") + "\n";
    // Each case drops or spoils one thing the station needs: a PlugIn line, a Device_Count written
    // as a decimal number in 1..64, or a SampleFile that can be read or created. A sample in a
    // folder that does not exist, no sample line at all, and the folder itself as the file are
    // refused.
    struct Case {
        std::string config;
        std::string cause;
    } cases[] = {
        {profile + "SampleFile string s.dat\n", "no PlugIn line names a device library"},
        {station + "Device_Count int 0\n", "tag Device_Count '0' is not a port count of 1..64"},
        {station + "Device_Count int -1\n", "tag Device_Count '-1' is not a port count of 1..64"},
        {station + "Device_Count int 65\n", "tag Device_Count '65' is not a port count of 1..64"},
        {station + "Device_Count int 0x10\n", "tag Device_Count '0x10' is not a port count of 1..64"},
        {station + "Device_Count int 1000000\n", "tag Device_Count '1000000' is not a port count"},
        {profile + "PlugIn list UsbMgr udisk\nSampleFile string " + m_folder.file("none/s.dat") + "\n",
         "tag SampleFile '"},
        {profile + "PlugIn list UsbMgr udisk\n", "tag SampleFile ''"},
        {profile + "PlugIn list UsbMgr udisk\nSampleFile string " + m_folder.file("") + "\n",
         "tag SampleFile '" + m_folder.file("") + "' can be neither read nor created"},
    };
    testing::internal::CaptureStderr();
    for (const Case& k : cases) {
        std::string cause;
        EXPECT_FALSE(load(k.config)->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause)) << k.config;
        // The cause begins with the configuration file's path; for some cases only the start of
        // the message is matched.
        EXPECT_NE(std::string::npos, cause.find(m_folder.file("tessor.cfg") + ": " + k.cause)) << cause;
    }
    std::string cause;
    // 64, the top of the port range, passes.
    EXPECT_TRUE(load(station + "Device_Count int 64\n")->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause)) << cause;
    // Outside the factory function the station has one port, whatever the count says.
    EXPECT_TRUE(load(station + "Device_Count int 0\nCurrentFunction string UDiskUser\n")->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause));
    testing::internal::GetCapturedStderr();
}

// A station that hands out serial numbers (the factory function) keeps them
// in its user profile: without one (its line removed, or its tag written in
// another letter case, which is no tag) it is refused with the file and the
// line ignored. A station that hands out none goes on without one.
TEST_F(UsbConfigurationTest, AStationThatHandsOutSerialNumbersNeedsAUserProfile)
{
    const std::string station = "PlugIn list UsbMgr udisk\nSampleFile string " + m_folder.file("s.dat") + "\n";
    const std::string file = m_folder.file("tessor.cfg");
    // Reason added to each refusal of a factory station without a user profile.
    const std::string why = "a factory station keeps the serial numbers it hands out in its user profile, and "
                            "without one would hand out the same ones again at every start";
    const auto ignored = [&](const std::string& tag) {
        return file + " line 3: tag '" + tag + "' is no tag (tags are written as UserProfile is) and its line is "
                                              "ignored, so tag UserProfile is missing: " + why;
    };
    const struct {
        std::string lines;
        std::string cause;
    } cases[] = {
        {"", file + ": tag UserProfile is missing: " + why},
        {"userprofile string " + m_folder.write("user.ini", "[SettingInformation]\n") + "\n", ignored("userprofile")},
        {"USERPROFILE string user.ini\n", ignored("USERPROFILE")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        std::string cause;
        testing::internal::CaptureStderr();
        // Without a CurrentFunction line the station runs the factory function, so this load and
        // the one with UDiskFactory are both refused.
        EXPECT_FALSE(load(station + c.lines)->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause));
        EXPECT_FALSE(load(station + c.lines + "CurrentFunction string UDiskFactory\n")
                         ->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause));
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.cause, cause);
        // No default stands in for the profile: the station stops.
        EXPECT_EQ(std::string::npos, told.find("Tag UserProfile is missing, default used")) << told;
        // substr(0, 11) takes the misspelt tag, which has the length of UserProfile.
        if (!c.lines.empty()) {
            EXPECT_NE(std::string::npos, told.find(file + " line 3: unknown tag " + c.lines.substr(0, 11) +
                                                   ", line ignored (the tag is written UserProfile)"))
                << told;
        }
        // UDiskUser and Kelvo hand out no serial numbers, so the same lines pass and the missing
        // profile only falls back to its default.
        for (const char* function : {"UDiskUser", "Kelvo"}) {
            testing::internal::CaptureStderr();
            EXPECT_TRUE(load(station + c.lines + "CurrentFunction string " + function + "\n")
                            ->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause))
                << function << ": " << cause;
            EXPECT_NE(std::string::npos,
                      testing::internal::GetCapturedStderr().find("Tag UserProfile is missing, default used"))
                << function;
        }
    }
}

// The profiles are found as the INI layer finds them: in any letter case,
// with the back-slashes of the system's paths.
TEST_F(UsbConfigurationTest, AProfileIsFoundInAnyLetterCase)
{
    // On disk the files are Etc/UserSetting.ini and Etc/FlashChip.ini; the configuration names
    // them in lower case, and in upper case with back-slashes, and checkStation finds both.
    std::filesystem::create_directories(m_folder.file("Etc"));
    m_folder.write("Etc/UserSetting.ini", "[SettingInformation]\n");
    m_folder.write("Etc/FlashChip.ini", "[ECD35195]\nPartNumber=K9F1G08\n");
    const std::string station = "PlugIn list UsbMgr udisk\nSampleFile string " + m_folder.file("s.dat") + "\n";
    std::string cause;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(load(station + "UserProfile string " + m_folder.file("etc/usersetting.ini") + "\n" +
                     "FlashProfile string " + m_folder.path() + "\\ETC\\flashchip.INI\n")
                    ->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause))
        << cause;
    testing::internal::GetCapturedStderr();
}

// A value the station cannot honour is told with its file, line, tag and
// value, and the station does not start.
TEST_F(UsbConfigurationTest, RefusedValuesStopTheStation)
{
    const std::string station = "PlugIn list UsbMgr udisk\nSampleFile string " + m_folder.file("s.dat") + "\n";
    // A user.ini with another section, named by the FlashProfile case and by the load that passes
    // at the end.
    m_folder.write("user.ini", "[UserSetting]\n");
    struct Case {
        std::string line;
        std::string cause;
    } cases[] = {
        {"CurrentFunction string UDiskFactroy", "value 'UDiskFactroy' of tag CurrentFunction is none of "
                                                "UDiskFactory, UDiskUser, Kelvo"},
        {"CurrentFunction string udiskfactory", "value 'udiskfactory' of tag CurrentFunction"},
        {"ChipSet string 9999", "value '9999' of tag ChipSet names no controller the device library knows"},
        {"UdiskCode list 6761 u.img", "chip '6761' of tag UdiskCode names no controller"},
        {"CfgTableCount int 0", "value '0' of tag CfgTableCount is outside 1..16"},
        {"CfgTableCount int -1", "value '-1' of tag CfgTableCount is outside 1..16"},
        {"CfgTableCount int 17", "value '17' of tag CfgTableCount is outside 1..16"},
        {"CfgTableCount int two", "value 'two' of tag CfgTableCount is not a decimal number"},
        {"Timeout int -5", "value '-5' of tag Timeout is outside 0..2147483647"},
        {"Log_Size int 0", "value '0' of tag Log_Size is outside 64..2097151"},
        {"Log_Level int high", "value 'high' of tag Log_Level is not a decimal number"},
        {"UpperRation int 9O", "value '9O' of tag UpperRation is not a decimal number"},
        {"DpfSupport bool true", "value 'true' of tag DpfSupport is neither True nor False"},
        {"LocaleFile list French fr.ini", "language 'French' of tag LocaleFile is neither sChinese nor tChinese"},
        // Lines of the wrong shape: a type word the tag does not take, a
        // value missing, a device library the station does not have.
        {"Device_Count string 4", "type word 'string' of tag Device_Count is not int"},
        {"Log_Size Int 100", "type word 'Int' of tag Log_Size is not int"},
        {"DpfSupport string True", "type word 'string' of tag DpfSupport is not bool"},
        {"ScanCode string 6716 scan.img", "type word 'string' of tag ScanCode is not list"},
        {"ChipSet int 6716", "type word 'int' of tag ChipSet is not string"},
        {"Device_Count 4", "Line 1 has too few arguments: Device_Count 4"},
        {"Lonely", "Line 1 has too few arguments: Lonely"},
        {"LocaleFile list sChinese", "tag LocaleFile needs two words: sChinese"},
        {"PlugIn list UsbMgr nosuchlib", "library 'nosuchlib' of tag PlugIn is no device library the station has"},
        {"FlashProfile string " + m_folder.file("absent.ini") + "\nUserProfile string " + m_folder.file("user.ini"),
         "tag FlashProfile '" + m_folder.file("absent.ini") + "' names no file the station can read"},
        {"UserProfile string " + m_folder.file(""), "tag UserProfile '" + m_folder.file("") + "' names no file"},
    };
    std::string told;
    for (const Case& k : cases) {
        std::string cause;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load(k.line + "\n" + station)->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause)) << k.line;
        const std::string toldNow = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, cause.find(m_folder.file("tessor.cfg") + " line 1: " + k.cause)) << cause;
        // The refused tag is there: no default is said to stand in for it.
        const std::string tag = k.line.substr(0, k.line.find(' '));
        EXPECT_EQ(std::string::npos, toldNow.find("Tag " + tag + " is missing")) << toldNow;
        told += toldNow;
    }
    // The ChipSet refusal also reaches standard error, not only the cause.
    EXPECT_NE(std::string::npos, told.find("line 1: value '9999' of tag ChipSet")) << told;
    std::string cause;
    // Values at the edges that are accepted: 16 tables, a timeout of 0, False, chip set 6605 and
    // the Kelvo function.
    EXPECT_TRUE(load("UserProfile string " + m_folder.file("user.ini") + "\nCfgTableCount int 16\nTimeout int 0\n"
                     "DpfSupport bool False\nChipSet string 6605\nCurrentFunction string Kelvo\n" + station)
                    ->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause))
        << cause;
}

// A file saved in UTF-8 or UTF-16 with its byte-order mark is read in the
// code page every other text of the station is in. A setting holding a
// character the code page lacks, or a file without its mark, stops the
// station naming the line.
TEST_F(UsbConfigurationTest, MarkedFilesAreReadInTheCodePage)
{
    using test_support::Saved;
    // The station's ASCII lines are widened byte by byte into the UTF-16 text that is saved in
    // each encoding.
    const std::string lines = station();
    // A comment, never read, may hold what GBK cannot write.
    const std::u16string station = u"# 工位 Gr\u00F6\u00DFe\r\nDisplay_Name string 工位 1\r\n"
                                   u"LogFilename string 日志\\tessor.log\r\n" +
                                   std::u16string(lines.begin(), lines.end());
    testing::internal::CaptureStderr();
    std::string cause;
    // Each encoding must yield the same code-page bytes for every value.
    for (const Saved encoding : test_support::SAVED_ENCODINGS) {
        SCOPED_TRACE(test_support::savedName(encoding));
        UsbConfiguration* c = load(test_support::savedAs(encoding, station));
        EXPECT_TRUE(c->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause)) << cause;
        // The expected values are GBK bytes; the back-slash in LogFilename comes back as a slash.
        EXPECT_EQ("\xB9\xA4\xCE\xBB 1", c->getDisplayName());
        EXPECT_EQ("\xC8\xD5\xD6\xBE/tessor.log", c->getLogFilename());
        EXPECT_EQ("udisk", c->getPlugIns().at("UsbMgr"));

        EXPECT_FALSE(load(test_support::savedAs(encoding, u"User_Name string J\u00FCrgen \u00E4\n" + station))
                         ->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause));
        EXPECT_EQ(m_folder.file("tessor.cfg") + " line 1: the line holds '\xC3\xA4', which the GBK code page cannot "
                                                "write",
                  cause);
    }
    EXPECT_FALSE(load(test_support::savedAs(Saved::UTF16LE, station, false))
                     ->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause));
    EXPECT_EQ(m_folder.file("tessor.cfg") + " line 1: the line holds a NUL byte: the file is not a text file (a UTF-16 "
                                            "file is read with its byte-order mark)",
              cause);
    testing::internal::GetCapturedStderr();
}

// Every line end an editor leaves ends a line; a mark anywhere but the
// file's start, or bytes that are no GBK in a file without a mark, stop the
// station naming the line.
TEST_F(UsbConfigurationTest, LineEndsAndMarksAreTakenAsWritten)
{
    const std::string sample = m_folder.file("s.dat");
    const std::string profile = m_folder.write("user.ini", "[SettingInformation]\n");
    // Six lines with the given line end between them, the last without one.
    const auto station = [&](const std::string& end) {
        return "# station" + end + "PlugIn list UsbMgr udisk" + end + "Device_Count int 3" + end +
               "SampleFile string " + sample + end + "UserProfile string " + profile + end + "Log_Level int 6";
    };
    testing::internal::CaptureStderr();
    std::string cause;
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        // Each line end is tried without a mark, and with a UTF-8 mark plus a line end after the
        // last line.
        for (const std::string& config : {station(end), "\xEF\xBB\xBF" + station(end) + end}) {
            UsbConfiguration* c = load(config);
            EXPECT_TRUE(c->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause)) << cause;
            EXPECT_EQ(3, c->getDeviceCount());
            EXPECT_EQ(6, c->getLogLevel());
            EXPECT_EQ("udisk", c->getPlugIns().at("UsbMgr"));
        }
    }
    // CRLF, CR and LF mixed in one file still part the lines; both Device_Count lines say 3.
    EXPECT_EQ(3, load("# a\r\nDevice_Count int 3\rLog_Level int 6\n" + station("\n"))->getDeviceCount());

    const std::string where = m_folder.file("tessor.cfg") + " line ";
    const std::string mark = "the line holds a byte-order mark after the file's start (a mark written twice, or files "
                             "joined)";
    const struct {
        const char* name;
        std::string config;
        std::string cause;
    } cases[] = {
        {"a UTF-8 mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF" + station("\r\n"), where + "1: " + mark},
        {"a UTF-16LE mark twice", test_support::savedAs(test_support::Saved::UTF16LE, u"\uFEFF# s\r\n"),
         where + "1: " + mark},
        {"a file joined to a UTF-8 one", station("\r\n") + "\r\n\xEF\xBB\xBF# second\r\n", where + "7: " + mark},
        {"UTF-8 without its mark", station("\n") + "\nDisplay_Name string \xE5\x8D\xB7\n",
         where + "7: the line is no GBK text (a UTF-8 file is read with its byte-order mark)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(load(k.config)->checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause));
        EXPECT_EQ(k.cause, cause);
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(UsbConfigurationTest, CodeListsAndBigBuffer)
{
    UsbConfiguration* c = load(
        "ScanCode list 6706 scan_little.bin\n"
        "ScanCode list 6706 second.bin\n");
    // A chip name the configuration does not know files the image under CHIPSET_UNKNOWN.
    c->addUdiskCodeImage("NoSuchChip", "odd.bin");
    EXPECT_EQ((std::list<std::string>{"scan_little.bin", "second.bin"}),
              *c->getScanCodeList(Tessor::schema::CHIPSET_6706));
    // The big-buffer flag follows the scan image added last: after second.bin it is true.
    EXPECT_TRUE(c->scanIsBigBuffer());
    EXPECT_EQ(std::list<std::string>{"odd.bin"}, *c->getUdiskCodeList(Tessor::schema::CHIPSET_UNKNOWN));
    // A chip without images gives an empty list, the same list on each call.
    UsbConfiguration::CodeList* empty = c->getUdiskCodeList(Tessor::schema::CHIPSET_6605);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(empty, c->getUdiskCodeList(Tessor::schema::CHIPSET_6605));

    struct Case {
        const char* file;
        bool big;
    } cases[] = {{"scan_little.bin", false}, {"big.bin", true}, {"little.bin", false}};
    for (const Case& k : cases) {
        c->addScanCodeImage("6706", k.file);
        EXPECT_EQ(k.big, c->scanIsBigBuffer()) << k.file;
    }
}

TEST_F(UsbConfigurationTest, AppVersionForms)
{
    // Each byte becomes two digits and a dot, from the low byte up: 0x04030201 gives 01.02.03.04.
    Tessor::schema::AppVersion fromNumber(0x04030201);
    EXPECT_STREQ("01.02.03.04.", fromNumber.getVersionString());
    Tessor::schema::AppVersion hexDigits(0x0000AB00);
    EXPECT_STREQ("00.:;.00.00.", hexDigits.getVersionString());
    // A version built with no value is 0 with an empty string.
    Tessor::schema::AppVersion none;
    EXPECT_EQ(0, none.getVersion());
    EXPECT_STREQ("", none.getVersionString());
    // Digits past four pairs are dropped: 0102030405 keeps 01 to 04, giving 0x04030201.
    Tessor::schema::AppVersion copy = Tessor::schema::AppVersion("0102030405");
    EXPECT_EQ(0x04030201, copy.getVersion());
}

TEST_F(UsbConfigurationTest, ShowPrintsEverySettingWithTheMaskedPassword)
{
    load(FULL_CONFIG);
    test_support::LogCapture log;
    // show writes every setting to the log, which LogCapture catches.
    UsbConfiguration::instance()->show();
    std::string text = log.text();
    // The version is shown as its string with its number in decimal: 0x04030201 is 67305985.
    for (const char* part : {"Tessor Application Configuration", "Device Name : \"UDISK\"", "Device Count: 4",
                             "Name : \"operator one\"", "Display Name : \"Station 1\"",
                             "Pass Word : \"******\"", "Timeout: 30 s", "WatchDog_Time: 9 s", "Log File: tessor",
                             "Log Level: 6", "Log Size: 2048", "Flash Profile: releases", "LCD Profile: lcd.ini",
                             "User Profile: user.ini", "DPF Profile: dpf.ini", "Mp3 Profile: mp3.ini",
                             "Scan Sample File: sample.dat", "Boot File: boot", "Login ISO File: Login.iso",
                             "BigBuffer : \"YES\"", " : \\x09code/scan6706.bin", " : \\x09udisk6716.bin",
                             "DPF Code : (6759)",
                             " : \\x09dpf.bin", "Support DPF : \"ON\"", "Support Mp3 : \"ON\"",
                             "Function : \"Factory\"", "Version : \"01.02.03.04.(67305985)\"",
                             "plugin Udisk : \"udisk\"", "Language 112 : \"zh_CN.ini\"", "Upper Ration : 90",
                             "CfgTableCount : 2"}) {
        EXPECT_NE(std::string::npos, text.find(part)) << part;
    }
    EXPECT_NE(std::string::npos,
              text.find(std::string("ChipSet : \"") + usbDeviceFindHwVersion(Tessor::schema::CHIPSET_6716)->name));
    // The password itself never appears, only six asterisks.
    EXPECT_EQ(std::string::npos, text.find("secret99"));
}

TEST_F(UsbConfigurationTest, EmptyNameGivesTheDefaults)
{
    // An empty name loads no file and leaves every default: watchdog 5 s, log size 6144, one
    // table, a big scan buffer and an unknown chip set.
    UsbConfiguration::instance(std::string());
    UsbConfiguration* c = UsbConfiguration::instance();
    EXPECT_EQ(5, c->getWatchDogTime());
    EXPECT_EQ(6144, c->getLogSize());
    EXPECT_EQ(1, c->getCfgTableCount());
    EXPECT_TRUE(c->scanIsBigBuffer());
    EXPECT_EQ(Tessor::schema::CHIPSET_UNKNOWN, c->getChipSet());
}

TEST_F(UsbConfigurationTest, MissingFileEndsWithAFailureStatus)
{
    std::string missing = m_folder.file("absent.cfg");
    // Loading a file that does not exist ends the process with a non-zero status, so the call runs
    // in EXPECT_EXIT's child process.
    EXPECT_EXIT(UsbConfiguration::instance(missing), [](int status) { return status != 0; },
                "");
}

}  // namespace

namespace {

TEST(SampleConfiguration, ShowPrintsEverySetting)
{
    test_support::TempFolder folder;
    // Reads the sample tessor.cfg under TESSOR_SAMPLES; show must print each of its settings, and
    // no tag may be told missing.
    UsbConfiguration::instance(std::string(TESSOR_SAMPLES) + "/tessor.cfg");
    test_support::LogCapture log;
    UsbConfiguration::instance()->show();
    std::string text = log.text();
    for (const char* part :
         {"Device Name : \"UDISK\"", "Device Count: 4", "Name : \"Operator\"", "Display Name : \"Tessor Station\"",
          "Pass Word : \"******\"", "Timeout: 30 s", "WatchDog_Time: 5 s", "Log File: tessor.log", "Log Level: 7",
          "Log Size: 6144", "Flash Profile: releases/usr/etc/FlashChip.ini", "LCD Profile: releases/usr/etc/LCD.INI",
          "User Profile: ./releases/usr/etc/UserSetting.ini", "DPF Profile: releases/usr/etc/DpfConfig.ini",
          "Mp3 Profile: releases/usr/etc/Mp3Config.ini", "Scan Sample File: releases/usr/etc/ScanSample.dat",
          "Boot File: releases/fileSystems/boot", "Login ISO File: releases/fileSystems/iso/Login.iso",
          "BigBuffer : \"YES\"", " : \\x09releases/code/scan_6706.img", " : \\x09releases/code/scan_6716.img",
          " : \\x09releases/code/udisk_6706.img", " : \\x09releases/code/udisk_6716.img",
          " : \\x09releases/code/dpf_6716V31.img", "Support DPF : \"OFF\"", "Support Mp3 : \"OFF\"",
          "Function : \"Factory\"", "Version : \"01.02.03.04.(67305985)\"", "plugin UsbMgr : \"udisk\"",
          "Language 112 : \"releases/usr/etc/locale_sc.ini\"", "Language 113 : \"releases/usr/etc/locale_tc.ini\"",
          "Upper Ration : 90", "CfgTableCount : 2"}) {
        EXPECT_NE(std::string::npos, text.find(part)) << part;
    }
    EXPECT_FALSE(log.contains("is missing, default used"));
}

}  // namespace
