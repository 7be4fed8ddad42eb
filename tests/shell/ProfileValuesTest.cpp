// A user profile value the station cannot use stops the console tool and
// the window at start, with status 3 and the file, key and what it takes on
// standard error: no device is touched, and nothing is seeded or saved from
// the value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ini/Ini.h"
#include "support/CodeTree.h"
#include "support/DeviceIni.h"
#include "support/SavedText.h"
#include "support/TempFolder.h"
#include "support/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using test_support::ToolProcess;

constexpr int START_FAILED_STATUS = 3;
const char* const PROFILE = "./releases/usr/etc/UserSetting.ini";

// Every file of a folder with its content, in one text.
std::string folderState(const std::string& folder)
{
    std::string state;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        state += entry.path().string() + "\n";
        if (entry.is_regular_file()) {
            state += test_support::readFile(entry.path().string());
        }
    }
    return state;
}

// A station laid out from the samples in `folder`, a device in its port 0.
void layStation(const std::string& folder)
{
    fs::copy(TESSOR_SAMPLES, folder, fs::copy_options::recursive);
    code_test::makeTree(folder);
    fs::create_directories(folder + "/ports");
    test_support::writeDeviceIni(folder + "/device", {{"Device.Variant", "6716"},
                                                      {"Device.FlashId", "ECD35195"},
                                                      {"Device.BlocksPerChip", "1024"},
                                                      {"Device.PagesPerBlock", "64"},
                                                      {"Device.SectorsPerPage", "4"}});
    fs::create_directory_symlink(folder + "/device", folder + "/ports/port0");
}

// Runs `tool` on the station in `folder`: it stops at start with `told` on
// standard error, and neither the device nor a profile has changed.
void expectRefusedAtStart(const char* tool, const std::string& folder, const std::string& told)
{
    const std::string before = folderState(folder + "/device") + folderState(folder + "/releases/usr/etc");
    ToolProcess run(folder,
                    {{"TAVAL_PORTS", folder + "/ports"}, {"QT_QPA_PLATFORM", "offscreen"}, {"TESSOR_MESSAGE_BOX", "log"}},
                    ToolProcess::program(tool, {"-f", "tessor.cfg"}));
    EXPECT_EQ(START_FAILED_STATUS, run.wait(std::chrono::seconds(30))) << run.errors();
    EXPECT_NE(std::string::npos, run.errors().find(told)) << run.errors().substr(0, 2000);
    // Not printed when they differ: a device built holds hundreds of megabytes.
    EXPECT_TRUE(before == folderState(folder + "/device") + folderState(folder + "/releases/usr/etc"))
        << "the device or a profile changed";
}

TEST(ProfileValues, AValueTheStationCannotUseStopsItAtStart)
{
    const std::string range32 = " is not a number of -2147483648..4294967295";
    struct Case {
        const char* key;
        std::string value;
        std::string told;  // after "<profile>: [SettingInformation] "
    } cases[] = {
        {"SerialNumber", "abc", "SerialNumber=abc" + range32},
        {"SerialNumber", "", "SerialNumber=" + range32},
        {"SerialNumber", "4294967296", "SerialNumber=4294967296" + range32},
        {"SerialNumber", "255", "SerialNumber=255 is not a start number of at most eight digits in its packed form"},
        // Named as written, not as the pattern it stands for (4294967295).
        {"SerialNumber", "-1", "SerialNumber=-1 is not a start number of at most eight digits in its packed form"},
        {"SNGenMode", "7", "SNGenMode=7 is not a number of 0..2"},
        {"ScanLevel", "4", "ScanLevel=4 is not a number of 0..3"},
        {"VendorCode", "70000", "VendorCode=70000 is not a number of 0..65535"},
        {"EccBytes", "999", "EccBytes=999 is not a number of 0..255"},
        {"PtnCapacity0", "-5", "PtnCapacity0=-5 is not a number of 0..2147483647"},
        // Told as given, cut, not as what it wraps to.
        {"PtnCapacity0", std::string(100000, '9'), "PtnCapacity0=" + std::string(64, '9') + "... is not a number"},
        {"PtnType0", "7", "PtnType0=7 is not a number of 0..2"},
        {"AutoSerialNumber", "abc", "AutoSerialNumber=abc is not the last automatic serial number, 16 digits"},
    };
    for (const char* tool : {TESSOR_TOOL, MAVIK_TOOL}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tool) + " " + c.key + "=" + c.value.substr(0, 20));
            test_support::TempFolder station;
            const std::string& folder = station.path();
            layStation(folder);
            const std::string profile = folder + "/" + PROFILE;
            ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", "autoStart", "1", profile.c_str()));
            ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", c.key, c.value.c_str(), profile.c_str()));
            expectRefusedAtStart(tool, folder, std::string(PROFILE) + ": [SettingInformation] " + c.told);
        }
    }
}

// A profile the station cannot read as its text (UTF-16 without its mark,
// a NUL byte, a character GBK lacks in a file saved in UTF-8 or UTF-16) is
// not taken as one without settings: it stops both front ends at start,
// named with its line, and nothing is written into it.
TEST(ProfileValues, AProfileThatIsNoTextOfTheCodePageStopsItAtStart)
{
    using test_support::Saved;
    using test_support::savedAs;
    const std::string etc = std::string(TESSOR_SAMPLES) + "/releases/usr/etc/";
    const std::string user = test_support::readFile(etc + "UserSetting.ini");
    const std::string flash = test_support::readFile(etc + "FlashChip.ini");
    // The sample text with `key` given `value`, as UTF-16 text.
    const auto with = [](std::string text, const std::string& key, const std::u16string& value) {
        const size_t at = text.find("\n" + key + "=") + 1;
        const size_t end = text.find('\n', at);
        return std::u16string(text.begin(), text.begin() + long(at)) + std::u16string(key.begin(), key.end()) + u"=" +
               value + std::u16string(text.begin() + long(end), text.end());
    };
    const std::string nul = " holds a NUL byte: this is no text file (a UTF-16 file is read with its byte-order mark)";
    const std::string lacked = "', which the GBK code page cannot write";
    struct Case {
        std::string file;
        std::string content;
        std::string told;
    } cases[] = {
        {PROFILE, savedAs(Saved::UTF16LE, with(user, "autoStart", u"1"), false), ": line 1" + nul},
        {PROFILE, savedAs(Saved::UTF16LE, with(user, "SerialNoLabel", u"\u00E4b")),
         ": line 32: [SettingInformation] SerialNoLabel holds '\xC3\xA4" + lacked},
        {PROFILE, savedAs(Saved::UTF8, with(user, "VendorString", u"V\u00E4")),
         ": line 27: [SettingInformation] VendorString holds '\xC3\xA4" + lacked},
        {PROFILE, std::string("[SettingInformation]\nautoStart=1\nProductString=A\0B\n", 51), ": line 3" + nul},
        {"releases/usr/etc/FlashChip.ini", savedAs(Saved::UTF16BE, std::u16string(flash.begin(), flash.end()), false),
         ": line 1" + nul},
    };
    for (const char* tool : {TESSOR_TOOL, MAVIK_TOOL}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tool) + " " + c.file + c.told);
            test_support::TempFolder station;
            layStation(station.path());
            std::ofstream(station.path() + "/" + c.file, std::ios::binary) << c.content;
            expectRefusedAtStart(tool, station.path(), c.file + c.told);
        }
    }
}

}  // namespace
