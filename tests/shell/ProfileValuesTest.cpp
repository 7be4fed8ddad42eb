// A user profile value the station cannot use stops the console tool and
// the window at start, with status 3 and the file, key and what it takes on
// standard error: no device is touched, and nothing is seeded or saved from
// the value.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ini/Ini.h"
#include "support/CodeTree.h"
#include "support/DeviceIni.h"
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
            fs::copy(TESSOR_SAMPLES, folder, fs::copy_options::recursive);
            code_test::makeTree(folder);
            fs::create_directories(folder + "/ports");
            test_support::writeDeviceIni(folder + "/device", {{"Device.Variant", "6716"},
                                                              {"Device.FlashId", "ECD35195"},
                                                              {"Device.BlocksPerChip", "1024"},
                                                              {"Device.PagesPerBlock", "64"},
                                                              {"Device.SectorsPerPage", "4"}});
            fs::create_directory_symlink(folder + "/device", folder + "/ports/port0");
            const std::string profile = folder + "/" + PROFILE;
            ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", "autoStart", "1", profile.c_str()));
            ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", c.key, c.value.c_str(), profile.c_str()));
            const std::string before = folderState(folder + "/device") + test_support::readFile(profile);

            ToolProcess run(folder,
                            {{"TAVAL_PORTS", folder + "/ports"},
                             {"QT_QPA_PLATFORM", "offscreen"},
                             {"TESSOR_MESSAGE_BOX", "log"}},
                            ToolProcess::program(tool, {"-f", "tessor.cfg"}));
            EXPECT_EQ(START_FAILED_STATUS, run.wait(std::chrono::seconds(30))) << run.errors();
            EXPECT_NE(std::string::npos,
                      run.errors().find(std::string(PROFILE) + ": [SettingInformation] " + c.told))
                << run.errors().substr(0, 2000);
            EXPECT_EQ(before, folderState(folder + "/device") + test_support::readFile(profile));
        }
    }
}

}  // namespace
