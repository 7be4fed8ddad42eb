// The console tool as an operator runs it: started with a configuration
// file, a device plugged through the simulator's ports folder, stopped with
// a signal.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Megabyte.h"
#include "support/CodeTree.h"
#include "support/DeviceIni.h"
#include "support/SavedText.h"
#include "support/TempFolder.h"
#include "support/ToolProcess.h"

namespace {

namespace fs = std::filesystem;

using test_support::TempFolder;

// A one-chip device of 64 blocks of 16 pages of 4 sectors.
test_support::DeviceKeys smallDevice()
{
    return {{"Device.Variant", "6716"},       {"Device.Chips", "1"},           {"Device.BlocksPerChip", "64"},
            {"Device.PagesPerBlock", "16"},   {"Device.SectorsPerPage", "4"}, {"Device.FlashId", "ECD35195"}};
}

// The console tool running in a folder of its own, taking its devices from
// the folder's ports.
class Tool : public test_support::ToolProcess {
public:
    Tool(const std::string& folder, const std::vector<std::string>& arguments, rlim_t fileLimit = 0)
        : ToolProcess(folder, {{"TAVAL_PORTS", folder + "/ports"}}, program(TESSOR_TOOL, arguments), fileLimit)
    {
    }
};

const char* const STATION_CONFIG = "Display_Name string Tool Test\n"
                                   "Log_Level int 3\n"
                                   "LogFilename string tessor.log\n"
                                   "PlugIn list UsbMgr udisk\n"
                                   "Device_Count int 2\n"
                                   "FlashProfile string FlashChip.ini\n"
                                   "UserProfile string UserSetting.ini\n"
                                   "Mp3Profile string Mp3Config.ini\n"
                                   "ScanCode list 6716 releases/code/scan_6716.img\n"
                                   "UdiskCode list 6716 releases/code/udisk_6716.img\n"
                                   "CurrentFunction string UDiskFactory\n"
                                   "ChipSet string 6716\n"
                                   "SampleFile string ScanSample.dat\n";

// A factory station of two ports on the 6716 controller, its profiles taken
// from the samples.
void writeStation(const std::string& folder, const std::string& config = STATION_CONFIG)
{
    const std::string etc = std::string(TESSOR_SAMPLES) + "/releases/usr/etc";
    for (const char* file : {"FlashChip.ini", "UserSetting.ini", "Mp3Config.ini"}) {
        fs::copy_file(etc + "/" + file, folder + "/" + file);
    }
    code_test::makeTree(folder);
    std::ofstream(folder + "/station.cfg") << config;
    fs::create_directories(folder + "/ports");
    test_support::writeDeviceIni(folder + "/device", smallDevice());
}

// The station's configuration without the lines of `drop` and with `add` after it.
std::string stationWith(const std::string& drop, const std::string& add)
{
    std::string config;
    std::istringstream lines(STATION_CONFIG);
    for (std::string line; std::getline(lines, line);) {
        if (drop.empty() || line.compare(0, drop.size(), drop) != 0) {
            config += line + "\n";
        }
    }
    return config + add;
}

// ASCII text as UTF-16 text.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(TessorToolTest, RunsAStationUntilStoppedAndEndsCleanly)
{
    TempFolder folder;
    writeStation(folder.path());
    Tool tool(folder.path(), {"-f", "station.cfg"});
    ASSERT_TRUE(tool.waitFor("Ready\n")) << tool.output();
    ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output();
    fs::create_directory_symlink(folder.path() + "/device", folder.path() + "/ports/port0");
    EXPECT_TRUE(tool.waitFor("UDISK-0 FOUND: Find new USB device of '")) << tool.output();
    EXPECT_TRUE(tool.waitFor("ID=ECD35195 do not format,modify configuration or click to begin the product process!\n"))
        << tool.output();
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.wait(), 0) << tool.errors();
    EXPECT_NE(tool.output().find("shutdown procedure is called"), std::string::npos);
}

// A flash-chip table entry too large for the disk's sector count fails the
// identification with its code and says why in the log.
TEST(TessorToolTest, OversizedFlashGeometryFailsIdentification)
{
    TempFolder folder;
    writeStation(folder.path());
    std::ofstream(folder.path() + "/FlashChip.ini") << "[ECD35195]\nPartNumber=HUGE\nBlockPerChip=2147483647\n"
                                                    << "PagePerBlock=2147483647\nSectorPerPage=2147483647\n";
    Tool tool(folder.path(), {"-f", "station.cfg"});
    ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output();
    fs::create_directory_symlink(folder.path() + "/device", folder.path() + "/ports/port0");
    EXPECT_TRUE(tool.waitFor("UDISK-0 STATUS: Some errors found:Can not detect flash id!(0x8006) identifying the "
                             "flash: flash-chip table entry [ECD35195] HUGE is too large"))
        << tool.output();
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.wait(), 0) << tool.errors();
    std::ifstream in(folder.path() + "/tessor.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Flash part 'HUGE' of UDISK-0 is too large"), std::string::npos) << log;
}

const int START_FAILED = 3;

// A station that cannot start ends at once, says why on standard error and
// ends with a status that is neither success nor the login tool's 1.
TEST(TessorToolTest, BrokenConfigurationsEndWithTheirCause)
{
    const std::string deviceLayer = "some error in device management";
    struct Case {
        std::vector<std::string> arguments;
        std::string config;
        std::string told;
        std::string printed;
        bool toldFirst = false;  // before anything else on standard error
    };
    const std::vector<Case> cases = {
        {{}, STATION_CONFIG, "No configuration file is found!", ""},
        {{"-fmissing.cfg"}, STATION_CONFIG, "can not open ", ""},
        {{"-f", "ports"}, STATION_CONFIG, "ports: is a folder, not a file", ""},
        {{"-f", "fifo.cfg"}, STATION_CONFIG, "fifo.cfg: is not a regular file", ""},
        {{"-f", "station.cfg"}, "", "station.cfg: the file is empty, the station has nothing to run\n", deviceLayer,
         true},
        {{"-f", "station.cfg"}, stationWith("PlugIn", ""), "no PlugIn line names a device library", deviceLayer},
        {{"-f", "station.cfg"}, stationWith("PlugIn", "PlugIn list UsbMgr\n"),
         "station.cfg line 13: tag PlugIn needs two words", deviceLayer},
        {{"-f", "station.cfg"}, stationWith("Device_Count", "Device_Count int 0\n"),
         "tag Device_Count '0' is not a port count of 1..64", deviceLayer},
        {{"-f", "station.cfg"}, stationWith("Device_Count", "Device_Count int -1\n"),
         "tag Device_Count '-1' is not a port count of 1..64", deviceLayer},
        {{"-f", "station.cfg"}, stationWith("Device_Count", "Device_Count int 65\n"),
         "tag Device_Count '65' is not a port count of 1..64", deviceLayer},
        {{"-f", "station.cfg"}, stationWith("Device_Count", "Device_Count int 0x10\n"),
         "station.cfg line 13: value '0x10' of tag Device_Count is not a decimal number", deviceLayer},
        {{"-f", "station.cfg"}, stationWith("Device_Count", "Device_Count int 1000000\n"),
         "tag Device_Count '1000000' is not a port count of 1..64", deviceLayer},
        {{"-f", "station.cfg"}, stationWith("SampleFile", "SampleFile string gone/ScanSample.dat\n"),
         "tag SampleFile 'gone/ScanSample.dat' names no file in an existing folder", deviceLayer},
        // Lines of the wrong shape: a type word the tag does not take, no
        // value, a device library the station does not have.
        {{"-f", "station.cfg"}, stationWith("Device_Count", "Device_Count string 4\n"),
         "station.cfg line 13: type word 'string' of tag Device_Count is not int", deviceLayer},
        {{"-f", "station.cfg"}, stationWith("Device_Count", "Device_Count 4\n"),
         "station.cfg line 13: Line 13 has too few arguments: Device_Count 4", deviceLayer},
        {{"-f", "station.cfg"}, stationWith("PlugIn", "PlugIn list UsbMgr nosuchlib\n"),
         "station.cfg line 13: library 'nosuchlib' of tag PlugIn is no device library the station has", deviceLayer},
        // Saved in UTF-16 without the byte-order mark that tells it.
        {{"-f", "station.cfg"}, test_support::savedAs(test_support::Saved::UTF16LE, wide(STATION_CONFIG), false),
         "station.cfg line 1: the line holds a NUL byte: the file is not a text file (a UTF-16 file is read with its "
         "byte-order mark)",
         deviceLayer},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeStation(folder.path(), c.config);
        ASSERT_EQ(0, mkfifo((folder.path() + "/fifo.cfg").c_str(), 0600));
        Tool tool(folder.path(), c.arguments);
        EXPECT_EQ(tool.wait(std::chrono::seconds(20)), START_FAILED) << c.told;
        EXPECT_NE(tool.errors().find(c.told), std::string::npos) << tool.errors();
        if (c.toldFirst) {
            EXPECT_TRUE(tool.errors().substr(0, tool.errors().find('\n') + 1).ends_with(c.told)) << tool.errors();
        }
        EXPECT_NE(tool.output().find(c.printed), std::string::npos) << tool.output();
        EXPECT_EQ(tool.errors().find("Assert"), std::string::npos) << tool.errors();
    }
}

// Failures past the configuration check end the station the same way: the
// cause on standard error, the start-up status, and no half-written file.
TEST(TessorToolTest, StartUpFailuresAfterTheConfigurationCheckEndWithTheirCause)
{
    struct Case {
        const char* name;
        const char* removed;
        rlim_t fileLimit;
        const char* told;
    };
    const Case cases[] = {
        {"firmware image gone", "releases/code/udisk_6716.img", 0,
         "firmware image 'releases/code/udisk_6716.img' cannot be read"},
        {"code folder gone", "releases/code", 0, "firmware image 'releases/code/scan_6716.img' cannot be read"},
        {"disk full", "", Tessor::BYTES_PER_MB, "scan sample file 'ScanSample.dat' cannot be written: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeStation(folder.path());
        if (*c.removed != '\0') {
            fs::remove_all(folder.path() + "/" + c.removed);
        }
        Tool tool(folder.path(), {"-f", "station.cfg"}, c.fileLimit);
        EXPECT_EQ(tool.wait(std::chrono::seconds(20)), START_FAILED) << tool.errors();
        EXPECT_NE(tool.errors().find(c.told), std::string::npos) << tool.errors();
        EXPECT_EQ(tool.errors().find("Assert"), std::string::npos) << tool.errors();
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
            EXPECT_NE(entry.path().filename().string().rfind("ScanSample.dat", 0), 0u) << entry.path();
        }
    }
}

// Values the station can do without are told with file, line and tag, and
// the station runs on with their defaults.
TEST(TessorToolTest, ToldValuesLetTheStationRun)
{
    const std::string told = "Log_Level int 11\nBogus_Tag string x\nVersion string 0102030\n";
    TempFolder folder;
    writeStation(folder.path(), std::string(STATION_CONFIG) + told);
    Tool tool(folder.path(), {"-f", "station.cfg"});
    ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output();
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.wait(), 0);
    for (const char* text : {"station.cfg line 14: value '11' of tag Log_Level is outside 0..10, level 4 used",
                             "station.cfg line 15: unknown tag Bogus_Tag, line ignored",
                             "station.cfg line 16: value '0102030' of tag Version is not up to four pairs",
                             "station.cfg: Tag User_Name is missing, default used"}) {
        EXPECT_NE(tool.errors().find(text), std::string::npos) << text << "\n" << tool.errors();
    }
    // The log holds them too.
    std::ifstream in(folder.path() + "/tessor.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("unknown tag Bogus_Tag, line ignored"), std::string::npos) << log;
}

// The photo-frame pictures and fonts are read for each device, not at
// start-up: a station without them runs, and its log names what is missing.
TEST(TessorToolTest, PhotoFrameStationWithoutItsPicturesRuns)
{
    TempFolder folder;
    writeStation(folder.path(), std::string(STATION_CONFIG) + "DpfSupport bool True\nDpfProfile string DpfConfig.ini\n");
    fs::copy_file(std::string(TESSOR_SAMPLES) + "/releases/usr/etc/DpfConfig.ini", folder.path() + "/DpfConfig.ini");
    Tool tool(folder.path(), {"-f", "station.cfg"});
    ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output() << tool.errors();
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.wait(), 0) << tool.errors();
    EXPECT_EQ(tool.errors().find("Assert"), std::string::npos) << tool.errors();
    std::ifstream in(folder.path() + "/tessor.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("SNUM.img' init failed"), std::string::npos) << log;
}

// Every file of a folder with its size and modification time.
std::string folderState(const std::string& folder)
{
    std::ostringstream state;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st = {};
        ::lstat(entry.path().c_str(), &st);
        state << entry.path().string() << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.'
              << st.st_mtim.tv_nsec << '\n';
    }
    return state.str();
}

// A value the station cannot honour stops it before the device library
// starts: the device plugged in beforehand is never touched.
TEST(TessorToolTest, RefusedValuesStopTheStationBeforeAnyDevice)
{
    struct Case {
        std::string drop;
        std::string add;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"CurrentFunction", "CurrentFunction string UDiskFactroy\n",
         "line 13: value 'UDiskFactroy' of tag CurrentFunction is none of UDiskFactory, UDiskUser, Kelvo"},
        {"ChipSet", "ChipSet string 9999\n", "line 13: value '9999' of tag ChipSet names no controller"},
        {"", "CfgTableCount int 0\n", "line 14: value '0' of tag CfgTableCount is outside 1..16"},
        {"", "CfgTableCount int -1\n", "line 14: value '-1' of tag CfgTableCount is outside 1..16"},
        {"", "CfgTableCount int 99999\n", "line 14: value '99999' of tag CfgTableCount is outside 1..16"},
        {"", "Log_Size int 99999999999\n", "line 14: value '99999999999' of tag Log_Size is outside 64..2097151"},
        {"", "Timeout int 30s\n", "line 14: value '30s' of tag Timeout is not a decimal number"},
        {"", "WatchDog_Time int -1\n", "line 14: value '-1' of tag WatchDog_Time is outside 0..2147483647"},
        {"", "DpfSupport bool true\n", "line 14: value 'true' of tag DpfSupport is neither True nor False"},
        {"UdiskCode", "UdiskCode list 6761 releases/code/udisk_6716.img\n",
         "line 13: chip '6761' of tag UdiskCode names no controller"},
        {"FlashProfile", "FlashProfile string FlashChip.in\n",
         "line 13: tag FlashProfile 'FlashChip.in' names no file the station can read"},
        {"UserProfile", "UserProfile string ports\n", "line 13: tag UserProfile 'ports' names no file"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeStation(folder.path(), stationWith(c.drop, c.add));
        fs::create_directory_symlink(folder.path() + "/device", folder.path() + "/ports/port0");
        const std::string before = folderState(folder.path() + "/device");
        Tool tool(folder.path(), {"-f", "station.cfg"});
        EXPECT_EQ(tool.wait(std::chrono::seconds(20)), START_FAILED) << c.told;
        const std::string line = "station.cfg " + c.told;
        const size_t at = tool.errors().find(line);
        EXPECT_NE(at, std::string::npos) << tool.errors();
        EXPECT_EQ(tool.errors().find(line, at + 1), std::string::npos) << "told twice: " << tool.errors();
        EXPECT_EQ(tool.output().find("LAYER_READY"), std::string::npos) << tool.output();
        EXPECT_EQ(before, folderState(folder.path() + "/device")) << c.told;
    }
}

// The whole of a file.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A station that hands out serial numbers keeps them in its user profile:
// one without (its line removed, or its tag in another letter case, which
// is no tag) stops before the device plugged beforehand is touched. A user
// station hands out none and goes on without one.
TEST(TessorToolTest, AFactoryStationWithoutAUserProfileStopsBeforeAnyDevice)
{
    const std::string lowerCase = stationWith("UserProfile", "userprofile string UserSetting.ini\n");
    std::string user = stationWith("UserProfile", "");
    user.replace(user.find("UDiskFactory"), 12, "UDiskUser");
    const struct {
        std::string config;
        std::string told;  // nothing when the station starts
    } cases[] = {
        {stationWith("UserProfile", ""), "/station.cfg: tag UserProfile is missing: a factory station keeps the serial "
                                         "numbers it hands out in its user profile"},
        {lowerCase, "/station.cfg line 13: tag 'userprofile' is no tag (tags are written as UserProfile is) and its "
                    "line is ignored, so tag UserProfile is missing"},
        {user, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        TempFolder folder;
        writeStation(folder.path(), c.config);
        fs::create_directory_symlink(folder.path() + "/device", folder.path() + "/ports/port0");
        const std::string before = folderState(folder.path() + "/device");
        Tool tool(folder.path(), {"-f", "station.cfg"});
        if (c.told.empty()) {
            EXPECT_TRUE(tool.waitFor("UDISK-0 FOUND: ")) << tool.output() << tool.errors();
            tool.signal(SIGTERM);
            EXPECT_EQ(tool.wait(), 0) << tool.errors();
            continue;
        }
        EXPECT_EQ(tool.wait(std::chrono::seconds(20)), START_FAILED) << tool.errors();
        EXPECT_NE(tool.errors().find(folder.path() + c.told), std::string::npos) << tool.errors();
        EXPECT_EQ(tool.output().find("LAYER_READY"), std::string::npos) << tool.output();
        EXPECT_EQ(before, folderState(folder.path() + "/device"));
    }
}

// A profile named in another letter case than its file's, as the INI layer
// finds it, is found by the start's check too, and what a killed write of it
// left beside it is removed at start.
TEST(TessorToolTest, AProfileNamedInAnotherLetterCaseIsTaken)
{
    TempFolder folder;
    writeStation(folder.path(), stationWith("UserProfile", "UserProfile string ./ETC/usersetting.INI\n"));
    fs::create_directories(folder.path() + "/etc");
    fs::rename(folder.path() + "/UserSetting.ini", folder.path() + "/etc/UserSetting.ini");
    const std::string leftover = folder.path() + "/etc/UserSetting.ini.tessor-Ab12Cd";
    std::ofstream(leftover) << "[SettingInformation]\n";
    Tool tool(folder.path(), {"-f", "station.cfg"});
    ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output() << tool.errors();
    EXPECT_FALSE(fs::exists(leftover));
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.wait(), 0) << tool.errors();
}

// One user profile serves one station at a time: a second station naming it
// by any path (the first's, relative where the first's is absolute, through
// a link, in another letter case) stops at start saying another station
// holds it, touching neither the profile nor its device; the first goes on.
// A station killed lets go of it: started again, it takes it at once.
TEST(TessorToolTest, AUserProfileServesOneStationAtATime)
{
    TempFolder first;
    const std::string profile = first.path() + "/UserSetting.ini";
    writeStation(first.path(), stationWith("UserProfile", "UserProfile string " + profile + "\n"));
    fs::create_symlink(profile, first.path() + "/linked.ini");
    auto holder = std::make_unique<Tool>(first.path(), std::vector<std::string>{"-f", "station.cfg"});
    ASSERT_TRUE(holder->waitFor("- LAYER_READY")) << holder->output() << holder->errors();
    const std::string kept = contentOf(profile);
    const struct {
        const char* name;
        std::function<std::string(const std::string& folder)> path;  // as a station in `folder` names it
    } namings[] = {
        {"the same path", [&](const std::string&) { return profile; }},
        {"a relative path", [&](const std::string& folder) { return fs::relative(profile, folder).string(); }},
        {"a link", [&](const std::string&) { return first.path() + "/linked.ini"; }},
        {"another letter case", [&](const std::string&) { return first.path() + "/usersetting.INI"; }},
    };
    for (const auto& naming : namings) {
        SCOPED_TRACE(naming.name);
        TempFolder second;
        const std::string path = naming.path(second.path());
        writeStation(second.path(), stationWith("UserProfile", "UserProfile string " + path + "\n"));
        fs::create_directory_symlink(second.path() + "/device", second.path() + "/ports/port0");
        const std::string before = folderState(second.path() + "/device");
        Tool tool(second.path(), {"-f", "station.cfg"});
        EXPECT_EQ(tool.wait(std::chrono::seconds(20)), START_FAILED) << tool.errors();
        EXPECT_NE(tool.errors().find("station.cfg line 13: tag UserProfile '" + path +
                                     "' names a user profile another running station holds"),
                  std::string::npos)
            << tool.errors();
        EXPECT_EQ(tool.output().find("LAYER_READY"), std::string::npos) << tool.output();
        EXPECT_EQ(before, folderState(second.path() + "/device"));
    }
    EXPECT_EQ(kept, contentOf(profile));
    fs::create_directory_symlink(first.path() + "/device", first.path() + "/ports/port0");
    EXPECT_TRUE(holder->waitFor("UDISK-0 FOUND: ")) << holder->output() << holder->errors();

    holder->signal(SIGKILL);
    EXPECT_EQ(holder->wait(), -1);
    holder.reset();
    fs::remove(first.path() + "/ports/port0");
    Tool again(first.path(), {"-f", "station.cfg"});
    EXPECT_TRUE(again.waitFor("- LAYER_READY")) << again.output() << again.errors();
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0) << again.errors();
}

// A device of the whole 128 MiB the flash-chip table gives its part, so a
// road goes as far as the partitions.
void writeWholeDevice(const std::string& folder)
{
    test_support::writeDeviceIni(folder, smallDevice(), {{"Device.BlocksPerChip", "1024"}, {"Device.PagesPerBlock", "64"}});
}

// The station's user profile with the keys given their values.
void setProfile(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string profile = contentOf(folder + "/UserSetting.ini");
    for (const auto& [key, value] : values) {
        const size_t at = profile.find("\n" + key + "=") + 1;
        profile.replace(at, profile.find('\n', at) - at, key + "=" + value);
    }
    std::ofstream(folder + "/UserSetting.ini") << profile;
}

// A profile value no device can be built with fails the device when it is
// started, with its code and a report that says what is wrong.
TEST(TessorToolTest, RefusedProfileValuesFailTheDeviceAndSayWhy)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> profile;
        std::string told;
        std::string status = "Partition Capacity Is Too Small!(0x8020) ";
    };
    const std::vector<Case> cases = {
        // A CD-ROM unit keeps its size when the others are fitted to the device.
        {{{"PtnCapacity0", "524288"}, {"PtnType0", "2"}}, "the partitions are too large for the device's "},
        // Kept as given, as partitions before the last are when each keeps its size.
        {{{"capacityPolicy", "1"}, {"PtnCapacity0", "56"}, {"PtnCapacity1", "20000"}},
         "partition 0 of 56 sectors is too small for its file system"},
        // Numbers used up: no device gets the last one again.
        {{{"SerialNumber", std::to_string(160)}},
         "all serial numbers up to 99999999 are used, set a new start number",
         "No UserSettiong File(0x8031) "},
        {{{"VolumeLabel0", "A:B"}},
         "UserSetting.ini: VolumeLabel0=A:B volume label \"A:B\" holds ':', which FAT does not allow in a label",
         "Create File System Failed!(0x8013) "},
        // The second asks for what the encrypted first leaves: beside the
        // login unit, which is larger than the first, it does not fit.
        {{{"capacityPolicy", "1"}, {"PtnEncrypt0", "1"}, {"Password", "abc"}, {"PtnCapacity0", "20000"},
          {"PtnCapacity1", "213472"}},
         "partition 1 of 213472 sectors does not fit beside the login unit's 24576 sectors: 208896 of the 233472 "
         "sectors are left for it"},
        // Laid out, its hidden unit is a CD-ROM that takes no image.
        {{{"PtnCapacity0", "60000"}, {"PtnType0", "2"}, {"PtnEncrypt0", "1"}, {"Password", "abc"}},
         "build CDROM partition failed on disk UDISK-0: no ISO image is set for this CD-ROM unit",
         "High Format Build CD-ROM failed(0x8034) "},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeStation(folder.path());
        setProfile(folder.path(), c.profile);
        writeWholeDevice(folder.path() + "/device");
        Tool tool(folder.path(), {"-f", "station.cfg"});
        ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output();
        fs::create_directory_symlink(folder.path() + "/device", folder.path() + "/ports/port0");
        EXPECT_TRUE(tool.waitFor("UDISK-0 STATUS: Some errors found:" + c.status)) << tool.output();
        tool.signal(SIGTERM);
        EXPECT_EQ(tool.wait(), 0) << tool.errors();
        EXPECT_NE(tool.output().find(c.told), std::string::npos) << tool.output();
        EXPECT_NE(contentOf(folder.path() + "/tessor.log").find(c.told), std::string::npos) << c.told;
    }
}

// A device of another controller than the station's is refused naming
// both, so it is not taken for a broken one; an untabled 6605, whose ROM
// answers a version no controller has, is named by what it answered.
TEST(TessorToolTest, ADeviceOfAnotherControllerIsRefusedNamingBoth)
{
    struct Case {
        const char* variant;
        const char* told;
    };
    const Case cases[] = {
        {"6706", "the device is a 6706 (firmware 240) and the station's ChipSet is 6716,"},
        {"6605", "the device answered the version '..0p', which names no controller (taken as a 6706's, firmware "
                 "240), and the station's ChipSet is 6716,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        TempFolder folder;
        writeStation(folder.path());
        test_support::writeDeviceIni(folder.path() + "/device", smallDevice(), {{"Device.Variant", c.variant}});
        Tool tool(folder.path(), {"-f", "station.cfg"});
        ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output();
        fs::create_directory_symlink(folder.path() + "/device", folder.path() + "/ports/port0");
        EXPECT_TRUE(tool.waitFor(std::string("UDISK-0 STATUS: Some errors found:device detected is not compatible "
                                             "with the software configed(0x803c) ") +
                                 c.told))
            << tool.output();
        tool.signal(SIGTERM);
        EXPECT_EQ(tool.wait(), 0) << tool.errors();
    }
}

// A serial number the profile cannot keep for the next run (its disk
// full, here a folder in its place) is handed to no device: the device
// fails with the settings code and the cause, and the station goes on.
TEST(TessorToolTest, ASerialNumberThatCannotBeKeptFailsTheDeviceAndSaysWhy)
{
    TempFolder folder;
    writeStation(folder.path());
    writeWholeDevice(folder.path() + "/device");
    Tool tool(folder.path(), {"-f", "station.cfg"});
    ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output();
    const std::string profile = folder.path() + "/UserSetting.ini";
    fs::rename(profile, folder.path() + "/kept.ini");
    fs::create_directory(profile);
    fs::create_directory_symlink(folder.path() + "/device", folder.path() + "/ports/port0");
    EXPECT_TRUE(tool.waitFor("UDISK-0 STATUS: Some errors found:No UserSettiong File(0x8031) the serial number could "
                             "not be kept for the next run in UserSetting.ini: "))
        << tool.output();
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.wait(), 0) << tool.errors();
}

// Plugs `device` into port 0 of the station running in `folder`, waits
// until it is built and stops the station.
void buildAndStop(Tool& tool, const std::string& folder, const std::string& device)
{
    ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output();
    fs::create_directory_symlink(device, folder + "/ports/port0");
    EXPECT_TRUE(tool.waitFor("UDISK-0 BUILD_OK", std::chrono::seconds(120))) << tool.output();
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.wait(), 0) << tool.errors();
}

// A device with an encrypted unit built at the most verbose log level: the
// password is in the user profile and nowhere else of the station, and what
// the station leaves beside its log is the operator's alone.
TEST(TessorToolTest, EncryptedUnitLeavesItsPasswordOnlyInTheProfile)
{
    const std::string password = "Sesame-4711";
    TempFolder folder;
    TempFolder devices;
    writeStation(folder.path(), stationWith("LogFilename", "LogFilename string logs/tessor.log\n"
                                                           "LoginFile string login\n") +
                                    "Log_Level int 10\n");
    fs::create_directories(folder.path() + "/logs");
    fs::create_directories(folder.path() + "/login");
    std::ofstream(folder.path() + "/login/readme.txt") << "login tool\n";
    setProfile(folder.path(), {{"autoStart", "1"}, {"PtnCapacity0", "65536"}, {"PtnEncrypt0", "1"},
                               {"Password", password}});
    const std::string device = devices.path() + "/device";
    writeWholeDevice(device);
    Tool tool(folder.path(), {"-f", "station.cfg"});
    buildAndStop(tool, folder.path(), device);
    EXPECT_EQ(tool.output().find(password), std::string::npos);
    EXPECT_EQ(tool.errors().find(password), std::string::npos);
    int dumps = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.path())) {
        if (!entry.is_regular_file() || entry.path().filename() == "UserSetting.ini") {
            continue;
        }
        EXPECT_EQ(contentOf(entry.path()).find(password), std::string::npos) << entry.path();
        if (entry.path().parent_path() == folder.path() + "/logs" && entry.path().extension() != ".log") {
            ++dumps;
            struct stat st = {};
            ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
        }
    }
    EXPECT_GT(dumps, 0);
    EXPECT_NE(contentOf(folder.path() + "/UserSetting.ini").find(password), std::string::npos);
}

// A copy folder given for an encrypted first partition is not copied (the
// partition becomes the login unit and a hidden unit written empty): a
// factory station says so once at start, naming the folder. A user run
// takes the device's own units, so there it is not said.
TEST(TessorToolTest, ACopyFolderOfAnEncryptedFirstPartitionIsToldAsNotCopied)
{
    const std::string notCopied = " is not copied: the first partition is encrypted";
    struct Case {
        const char* name;
        const char* encrypted;
        const char* function;
        bool told;
    } cases[] = {
        {"encrypted", "1", "UDiskFactory", true},
        {"not encrypted", "0", "UDiskFactory", false},
        {"user run", "1", "UDiskUser", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeStation(folder.path(), stationWith("CurrentFunction", std::string("CurrentFunction string ") +
                                                                      c.function + "\n"));
        const std::string copy = folder.path() + "/copy";
        fs::create_directories(copy);
        setProfile(folder.path(), {{"PtnEncrypt0", c.encrypted}, {"Password", "abc"}, {"CopyPath0", copy}});
        Tool tool(folder.path(), {"-f", "station.cfg"});
        ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output() << tool.errors();
        tool.signal(SIGTERM);
        EXPECT_EQ(tool.wait(), 0) << tool.errors();
        const std::string line = "UserSetting.ini: CopyPath0=" + copy + notCopied;
        const size_t at = tool.errors().find(line);
        EXPECT_EQ(c.told, at != std::string::npos) << tool.errors();
        EXPECT_EQ(tool.errors().find(notCopied, at == std::string::npos ? 0 : at + line.size()), std::string::npos)
            << "told again: " << tool.errors();
        EXPECT_EQ(c.told, contentOf(folder.path() + "/tessor.log").find(line) != std::string::npos);
    }
}

// The diagnostic copies a device's road leaves beside the log (its bitmaps,
// its tables) are each replaced whole: when the log's disk is full by the
// next device, every copy of the device before is still there as it was.
// The disk is a small file system of the test's own, mounted where only
// this process and its children see it.
TEST(TessorToolTest, DiagnosticCopiesSurviveAFullDisk)
{
    TempFolder folder;
    TempFolder devices;
    const std::string logs = folder.path() + "/logs";
    fs::create_directories(logs);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", logs.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "no file system of the test's own can be mounted: " << std::strerror(errno);
    }
    struct Unmount {
        const std::string& at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{logs};
    writeStation(folder.path(), stationWith("LogFilename", "LogFilename string logs/tessor.log\n"));
    setProfile(folder.path(), {{"autoStart", "1"}});
    const char* const names[] = {"ScanBitmap", "MyDevice0Bitmap", "0_ConfigTable", "0_DefaultCfgTable"};
    std::map<std::string, std::string> copies;
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "free");
        if (full) {
            std::ofstream filler(logs + "/filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size())) {
            }
        }
        // The second device has twice the flash, so its bitmaps need more
        // room than the first one's copies would leave when cut.
        const std::string device = devices.path() + (full ? "/second" : "/first");
        test_support::writeDeviceIni(device, smallDevice(),
                                     {{"Device.BlocksPerChip", "1024"}, {"Device.PagesPerBlock", "64"},
                                      {"Device.Chips", full ? "2" : "1"}});
        Tool tool(folder.path(), {"-f", "station.cfg"});
        buildAndStop(tool, folder.path(), device);
        fs::remove(folder.path() + "/ports/port0");
        for (const char* name : names) {
            const std::string copy = contentOf(logs + "/" + name);
            if (!full) {
                EXPECT_FALSE(copy.empty()) << name;
                copies[name] = copy;
            } else {
                EXPECT_EQ(copy, copies[name]) << name;
            }
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(logs)) {
        EXPECT_TRUE(entry.path().filename() == "tessor.log" || entry.path().filename() == "filler" ||
                    copies.count(entry.path().filename().string()) != 0)
            << entry.path();
    }
}

// The lines of `output` that begin with `prefix`.
std::vector<std::string> linesOf(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> found;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// The station in `folder` copies `content` (a readme beside what the caller
// put there) onto a device it builds, whose copy is refused; then it is
// stopped. What the tool printed.
std::string runToACopyRefusal(const std::string& folder, const std::string& content)
{
    std::ofstream(content + "/readme.txt") << "readme\n";
    setProfile(folder, {{"autoStart", "1"}, {"CopyPath0", content}});
    TempFolder devices;
    const std::string device = devices.path() + "/device";
    writeWholeDevice(device);
    Tool tool(folder, {"-f", "station.cfg"});
    if (!tool.waitFor("- LAYER_READY")) {
        ADD_FAILURE() << tool.output();
        return tool.output();
    }
    fs::create_directory_symlink(device, folder + "/ports/port0");
    EXPECT_TRUE(tool.waitFor("remount it later!\n", std::chrono::seconds(120))) << tool.output();
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.wait(), 0) << tool.errors();
    return tool.output();
}

// A copy refusal is one report line whatever its cause holds: a name with a
// line break, refused by its name before anything is copied, and the host's
// error text about a file it may not read.
TEST(TessorToolTest, ACopyRefusalIsReportedOnOneLine)
{
    const std::string locked = "/proc/sys/vm/drop_caches";  // written only, by root too
    if (std::ifstream(locked).get() != EOF) {
        GTEST_SKIP() << locked << " can be read here";
    }
    const std::pair<std::string, std::string> refused[] = {
        {"locked\nfile.txt",
         "locked\\x0Afile.txt: its name holds the control character \\x0A, which FAT names cannot hold"},
        {"locked file.txt", "locked file.txt: it cannot be read: Permission denied"},
    };
    for (const auto& [name, cause] : refused) {
        SCOPED_TRACE(cause);
        TempFolder folder;
        writeStation(folder.path());
        const std::string content = folder.path() + "/content";
        fs::create_directories(content);
        fs::create_symlink(locked, content + "/" + name);
        const std::string output = runToACopyRefusal(folder.path(), content);
        const std::vector<std::string> status = linesOf(output, "UDISK-0 STATUS: ");
        ASSERT_EQ(status.size(), 1u) << output;
        for (const std::string& part : {"File Copy Failed!(0x8015) Copy directory of '" + content,
                                        cause + ",Please eject this device and remount it later!"}) {
            EXPECT_NE(status[0].find(part), std::string::npos) << part << "\n" << status[0];
        }
    }
}

// Whether `line` is a record of the log: "[label] LEVL file:line message".
bool isRecord(const std::string& line)
{
    static const std::set<std::string> levels = {"EMRG", "ALRT", "CRIT", "ERR ", "WARN", "NOTC",
                                                 "INFO", "DBUG", "DSTK", "DOP ", "DHB "};
    const size_t label = line.find("] ");
    if (line.rfind('[', 0) != 0 || label == std::string::npos || levels.count(line.substr(label + 2, 4)) == 0 ||
        line.compare(label + 6, 1, " ") != 0) {
        return false;
    }
    const size_t end = line.find(' ', label + 7);
    const size_t colon = line.rfind(':', end);
    return end != std::string::npos && colon != std::string::npos && colon > label + 6 && colon + 1 < end &&
           line.find_first_not_of("0123456789", colon + 1) == end;
}

// Every record of the station's log is one line, whatever a cause holds:
// here a copy refused for a FIFO whose name holds a line break, a carriage
// return, a control byte and text beyond ASCII, with the debug records and
// their dumps around it.
TEST(TessorToolTest, EveryLogRecordIsOneLine)
{
    TempFolder folder;
    writeStation(folder.path(), stationWith("Log_Level", "Log_Level int 7\n"));
    const std::string content = folder.path() + "/content";
    fs::create_directories(content);
    const std::string pipe = "pipe\nline\rend\x01\xE7\x85\xA7\xE7\x89\x87";
    ASSERT_EQ(mkfifo((content + "/" + pipe).c_str(), 0600), 0) << std::strerror(errno);
    runToACopyRefusal(folder.path(), content);
    std::istringstream lines(contentOf(folder.path() + "/tessor.log"));
    int records = 0;
    int refusals = 0;
    for (std::string line; std::getline(lines, line); ++records) {
        EXPECT_TRUE(isRecord(line)) << "line " << records + 1 << ": " << line;
        if (line.find("Copy directory of '" + content) != std::string::npos) {
            ++refusals;
            EXPECT_NE(line.find("pipe\\x0Aline\\x0Dend\\x01\xE7\x85\xA7\xE7\x89\x87 is not a regular file"),
                      std::string::npos)
                << line;
        }
    }
    EXPECT_GE(refusals, 1);
    EXPECT_GT(records, 100);
}

// Every failure a device reports names its cause on the report's one line:
// which step, on what, and what the device answered. An erase that fails
// names the flash-chip table entry, whose geometry may not be the device's.
TEST(TessorToolTest, EveryDeviceFailureNamesItsCause)
{
    struct Case {
        test_support::DeviceKeys device;
        const char* status;
        const char* told;
        std::string station = STATION_CONFIG;
    };
    const Case cases[] = {
        {test_support::faultRule("FailFlashId=always"), "Can not detect flash id!(0x8006) ",
         "the device failed the flash id read of chip 0"},
        {test_support::faultRule("FailReadVersion=always"), "Error At Read Firmware Version(0x802c) ",
         "the device failed the read-version command"},
        {test_support::faultRule("FailTableToRam=always"), "Download Config Table Failed!(0x8004) ",
         "the device refused the configuration table sent to its RAM"},
        {test_support::faultRule("FailCodeDownload=always"), "Download Scan Code Failed!(0x8005) ",
         "the device refused the download of "},
        {test_support::faultRule("FailErase=always"), "Erase Failed(0x802a) ",
         "(flash-chip table entry [ECD35195] VF1G-SAMSUNG-DEMO gives 1 chip x 1024 blocks x 64 pages x 4 sectors)"},
        {test_support::faultRule("FailProgram=always"), "Write blockbitmap failed(0x8032) ",
         "writing the bitmap to the flash: the device failed the program of "},
        // The table's entry for this id gives four times the blocks the device has.
        {{{"Device.BlocksPerChip", "256"}}, "Erase Failed(0x802a) ",
         "(flash-chip table entry [ECD35195] VF1G-SAMSUNG-DEMO gives 1 chip x 1024 blocks"},
        // A station given no firmware for its chip set: nothing would be
        // sent, and the device would go on with the firmware it booted.
        {{}, "Download Scan Code Failed!(0x8005) ",
         "downloading the scan firmware: the configuration gives no ScanCode image for the station's chip set",
         stationWith("ScanCode", "")},
        {{}, "Download Scan Code Failed!(0x8005) ",
         "downloading the firmware for the flash: the configuration gives no UdiskCode image for the station's chip set",
         stationWith("UdiskCode", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        TempFolder folder;
        writeStation(folder.path(), c.station);
        test_support::writeDeviceIni(folder.path() + "/device", smallDevice(),
                                     [&] {
                                         test_support::DeviceKeys keys = {{"Device.BlocksPerChip", "1024"},
                                                                          {"Device.PagesPerBlock", "64"}};
                                         for (const auto& [key, value] : c.device) {
                                             keys[key] = value;
                                         }
                                         return keys;
                                     }());
        Tool tool(folder.path(), {"-f", "station.cfg"});
        ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output();
        fs::create_directory_symlink(folder.path() + "/device", folder.path() + "/ports/port0");
        EXPECT_TRUE(tool.waitFor("remount it later!\n", std::chrono::seconds(120))) << tool.output();
        tool.signal(SIGTERM);
        EXPECT_EQ(tool.wait(), 0) << tool.errors();
        const std::vector<std::string> status = linesOf(tool.output(), "UDISK-0 STATUS: ");
        ASSERT_EQ(status.size(), 1u) << tool.output();
        const std::string& line = status[0];
        const size_t code = line.find(c.status);
        ASSERT_NE(code, std::string::npos) << line;
        const size_t cause = code + std::string(c.status).size();
        EXPECT_LT(cause, line.find(",Please eject this device")) << "no cause: " << line;
        EXPECT_NE(line.find(c.told, cause), std::string::npos) << c.told << "\n" << line;
    }
}

// A user run of a device with a CD-ROM unit, given no image for it (the
// console takes the device's own units), keeps the image the factory wrote.
TEST(TessorToolTest, AUserRunKeepsTheImageOfACdromUnit)
{
    TempFolder folder;
    TempFolder devices;
    writeStation(folder.path());
    std::string image(200 * 1024, '\0');
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>((i * 131 + i / 512) & 0xFF);
    }
    std::ofstream(folder.path() + "/disc.iso", std::ios::binary) << image;
    setProfile(folder.path(), {{"PtnCapacity0", "60000"}, {"PtnType0", "2"}, {"CopyPath0", folder.path() + "/disc.iso"}});
    const std::string device = devices.path() + "/device";
    writeWholeDevice(device);
    {
        Tool factory(folder.path(), {"-f", "station.cfg"});
        buildAndStop(factory, folder.path(), device);
    }
    fs::remove(folder.path() + "/ports/port0");
    std::ofstream(folder.path() + "/station.cfg")
        << stationWith("CurrentFunction", "CurrentFunction string UDiskUser\n");
    Tool user(folder.path(), {"-f", "station.cfg"});
    buildAndStop(user, folder.path(), device);
    EXPECT_TRUE(linesOf(user.output(), "UDISK-0 STATUS: ").empty()) << user.output();
    EXPECT_EQ(contentOf(device + "/logical.bin").substr(0, image.size()), image);
}

// A busy station stopped by the operator: every port mid-identification when
// the signal comes, and the tool gone within seconds.
TEST(TessorToolTest, TwentyDevicesMidIdentificationExitWithinFiveSecondsOfSigterm)
{
    constexpr int PORTS = 20;
    TempFolder folder;
    writeStation(folder.path(), stationWith("Device_Count", "Device_Count int " + std::to_string(PORTS) + "\n"));
    for (int port = 0; port < PORTS; ++port) {
        const std::string device = folder.path() + "/device" + std::to_string(port);
        // Timed like real flash, so identification is still running below.
        test_support::writeDeviceIni(device, smallDevice(),
                                     {{"Device.Timing", "realistic"}, {"Device.Drive", "SIM" + std::to_string(port)}});
    }
    Tool tool(folder.path(), {"-f", "station.cfg"});
    ASSERT_TRUE(tool.waitFor("- LAYER_READY")) << tool.output();
    for (int port = 0; port < PORTS; ++port) {
        fs::create_directory_symlink(folder.path() + "/device" + std::to_string(port),
                                     folder.path() + "/ports/port" + std::to_string(port));
    }
    ASSERT_TRUE(tool.waitFor(" FOUND: ")) << tool.output();
    const auto signalled = std::chrono::steady_clock::now();
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.wait(std::chrono::seconds(30)), 0) << tool.errors();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
    EXPECT_NE(tool.output().find("shutdown procedure is called"), std::string::npos);
}

}  // namespace
