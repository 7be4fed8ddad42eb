// Serial numbers across a station's ends: in every serial mode, a station
// ended by Exit, SIGTERM, SIGKILL or a power cut once its devices took serial
// numbers, and started again within the same minute, never hands one of them
// out again, whether the console tool or the window ran it, and after the
// operator's Save. Every device's number is read back from each copy of the
// configuration table on its flash, and the copies of one device agree.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "page/ports/PageProgress.h"
#include "page/ports/PageUdisk.h"
#include "platform/ini/Ini.h"
#include "shell/WndMavikMain.h"
#include "support/CodeTree.h"
#include "support/DeviceIni.h"
#include "support/SyncedFolder.h"
#include "support/SystemAreaReader.h"
#include "support/TempFolder.h"
#include "support/ToolProcess.h"
#include "support/Waits.h"
#include "support/WindowActing.h"

namespace {

using namespace Tessor;
namespace fs = std::filesystem;
using test_support::ToolProcess;

constexpr int DEVICES_PER_RUN = 2;
// Generous, for the sanitizer builds on a loaded machine: only a fault waits this long.
constexpr std::chrono::seconds RUN_LIMIT(240);
const char* const BUILT = "Next State is 'StateBuildOk'";
const char* const SAVED = "saved";

// How often `text` stands in the file.
int occurrences(const std::string& file, const std::string& text)
{
    const std::string content = test_support::readFile(file);
    int count = 0;
    for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1)) {
        ++count;
    }
    return count;
}

// A power cut keeps of the profiles' folder only what the station synced.
enum class End { SIGTERM_END, SIGKILL_END, EXIT, SAVE_THEN_SIGKILL, POWER_CUT };

// The window of the station in the working folder, as the window tool runs
// it; once `devices` devices are built, the operator ends it with Exit, or
// saves the production settings on their page (the file SAVED is made then).
int windowActingAfterDevices(int devices, End end)
{
    return test_support::runWindowActing([devices, end](shell::WndMavikMain& sheet) {
        if (occurrences("tessor.log", BUILT) < devices) {
            return false;
        }
        if (end == End::EXIT) {
            sheet.SetActivePage(0);
            QTest::mouseClick(sheet.GetPage(0)->GetDlgItem(page::PageProgress::IDC_EXIT), Qt::LeftButton);
            return true;
        }
        sheet.SetActivePage(1);
        QTest::mouseClick(sheet.GetPage(1)->GetDlgItem(page::PageUdisk::IDC_SAVE), Qt::LeftButton);
        std::ofstream(SAVED) << "by the operator\n";
        return true;
    });
}

enum class Front { CONSOLE, WINDOW };

// Where the station's user profile stands: its own place, or a folder of
// profiles its place links to.
enum class Profile { IN_PLACE, LINKED };

// A station laid out from the samples in `mode`, starting each device as it
// is found, in a folder of its own.
class SerialStation {
public:
    explicit SerialStation(int mode, Profile profile = Profile::IN_PLACE)
        : m_profileFolder(m_folder.path() + (profile == Profile::LINKED ? "/profiles" : "/releases/usr/etc"))
    {
        fs::copy(TESSOR_SAMPLES, m_folder.path(), fs::copy_options::recursive);
        code_test::makeTree(m_folder.path());
        fs::create_directories(m_folder.path() + "/ports");
        const std::string settings = m_folder.path() + "/releases/usr/etc/UserSetting.ini";
        if (profile == Profile::LINKED) {
            fs::create_directory(m_profileFolder);
            fs::rename(settings, m_profileFolder + "/UserSetting.ini");
            fs::create_symlink(m_profileFolder + "/UserSetting.ini", settings);
        }
        EXPECT_NE(0, WritePrivateProfileStringA("SettingInformation", "autoStart", "1", settings.c_str()));
        EXPECT_NE(0, WritePrivateProfileStringA("SettingInformation", "SNGenMode", std::to_string(mode).c_str(),
                                                settings.c_str()));
    }

    // Runs the station with `front`, plugs DEVICES_PER_RUN new devices, waits
    // until they are built (and saved, for SAVE_THEN_SIGKILL), then ends it.
    void runAndEnd(Front front, End end)
    {
        const std::string& folder = m_folder.path();
        ToolProcess::Environment environment = {
            {"TAVAL_PORTS", folder + "/ports"}, {"QT_QPA_PLATFORM", "offscreen"}, {"TESSOR_MESSAGE_BOX", "log"}};
        // The user profile keeps the counter.
        test_support::SyncedFolder synced(m_profileFolder, folder + "/synced", SYNCED_FILES_PRELOAD);
        if (end == End::POWER_CUT) {
            const ToolProcess::Environment cut = synced.environment();
            environment.insert(environment.end(), cut.begin(), cut.end());
        }
        const std::vector<std::string> arguments = {"-f", "tessor.cfg"};
        const bool acted = end == End::EXIT || end == End::SAVE_THEN_SIGKILL;
        ToolProcess tool(folder, environment,
                         front == Front::CONSOLE ? ToolProcess::program(TESSOR_TOOL, arguments)
                         : acted ? [end] { return windowActingAfterDevices(DEVICES_PER_RUN, end); }
                                 : ToolProcess::program(MAVIK_TOOL, arguments));
        for (int port = 0; port < DEVICES_PER_RUN; ++port) {
            const std::string device = folder + "/devices/disk" + std::to_string(m_devices.size());
            test_support::writeDeviceIni(device, {{"Device.Variant", "6716"},
                                                  {"Device.FlashId", "ECD35195"},
                                                  {"Device.BlocksPerChip", "1024"},
                                                  {"Device.PagesPerBlock", "64"},
                                                  {"Device.SectorsPerPage", "4"}});
            fs::create_directory_symlink(device, folder + "/ports/port" + std::to_string(port));
            m_devices.push_back(device);
        }
        const std::string log = folder + "/tessor.log";
        EXPECT_TRUE(tool.waitUntil([&] { return occurrences(log, BUILT) >= DEVICES_PER_RUN; }, RUN_LIMIT))
            << tool.errors() << test_support::readFile(log);
        switch (end) {
        case End::EXIT:
            EXPECT_EQ(0, tool.wait(RUN_LIMIT)) << tool.errors();
            break;
        case End::SIGTERM_END:
            tool.signal(SIGTERM);
            // The console tool ends cleanly; the window has no handler of its own.
            EXPECT_EQ(front == Front::CONSOLE ? 0 : -1, tool.wait(RUN_LIMIT)) << tool.errors();
            break;
        case End::SAVE_THEN_SIGKILL:
            EXPECT_TRUE(tool.waitUntil([&] { return fs::exists(folder + "/" + SAVED); }, RUN_LIMIT)) << tool.errors();
            fs::remove(folder + "/" + SAVED);
            [[fallthrough]];
        case End::SIGKILL_END:
        case End::POWER_CUT:
            tool.signal(SIGKILL);
            EXPECT_EQ(-1, tool.wait());
            if (end == End::POWER_CUT) {
                synced.cut();
            }
            break;
        }
        EXPECT_EQ(std::string::npos, tool.errors().find("Sanitizer")) << tool.errors();
        for (int port = 0; port < DEVICES_PER_RUN; ++port) {
            fs::remove(folder + "/ports/port" + std::to_string(port));
        }
        // The next run counts its own devices.
        fs::rename(log, folder + "/run" + std::to_string(m_devices.size()) + ".log");
    }

    // The serial text of every device built, as the copies of the
    // configuration table on its flash hold it: they must agree.
    std::vector<std::string> serialNumbers() const
    {
        // Where a 6716 table keeps the text: 18 bytes, zero-ended.
        constexpr size_t SERIAL_TEXT = 0x136;
        constexpr size_t SERIAL_SIZE = 18;
        std::vector<std::string> serials;
        for (const std::string& device : m_devices) {
            const system_area::SystemArea area = system_area::read(device);
            EXPECT_EQ("", area.error) << device;
            EXPECT_EQ(2u, area.copies.size()) << device;
            std::set<std::string> copies;
            for (const system_area::Copy& copy : area.copies) {
                const auto* text = reinterpret_cast<const char*>(copy.table.data()) + SERIAL_TEXT;
                copies.emplace(text, strnlen(text, SERIAL_SIZE));
            }
            EXPECT_EQ(1u, copies.size()) << device << ": " << ::testing::PrintToString(copies);
            if (!copies.empty()) {
                serials.push_back(*copies.begin());
            }
        }
        return serials;
    }

private:
    test_support::TempFolder m_folder;
    const std::string m_profileFolder;
    std::vector<std::string> m_devices;
};

// Waits for a minute of its own when fewer than `needed` seconds of this one
// are left, so the runs that follow share one minute, as the automatic
// mode's numbers would if the station gave them again.
void startOfAMinute(std::chrono::seconds needed)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (60 - local.tm_sec < needed.count()) {
        std::this_thread::sleep_for(std::chrono::seconds(60 - local.tm_sec));
    }
}

struct Mode {
    int mode;
    const char* name;
};
const Mode AUTOMATIC = {0, "automatic"};
const Mode FIXED = {1, "fixed"};
const Mode INCREMENTING = {2, "incrementing"};

// Runs the station in `mode` once for each of `ends` (the same minute for
// all), then reads back every device it built: no number twice.
void expectEachNumberOnce(const Mode& m, Front front, const std::vector<End>& ends,
                          Profile profile = Profile::IN_PLACE)
{
    startOfAMinute(std::chrono::seconds(ends.size() * 6));
    SerialStation station(m.mode, profile);
    for (End end : ends) {
        station.runAndEnd(front, end);
    }
    const std::vector<std::string> serials = station.serialNumbers();
    ASSERT_EQ(ends.size() * DEVICES_PER_RUN, serials.size());
    const std::set<std::string> distinct(serials.begin(), serials.end());
    if (m.mode == FIXED.mode) {
        // The one number the profile fixes: "DEMO" and the start's bytes, lowest first.
        EXPECT_EQ(std::set<std::string>{"DEMO00000001"}, distinct);
        return;
    }
    for (const std::string& serial : serials) {
        if (m.mode == AUTOMATIC.mode) {
            EXPECT_EQ(16u, serial.size()) << serial;
            EXPECT_EQ(std::string::npos, serial.find_first_not_of("0123456789")) << serial;
        } else {
            EXPECT_EQ(12u, serial.size()) << serial;
            EXPECT_EQ(0u, serial.rfind("DEMO", 0)) << serial;
        }
    }
    EXPECT_EQ(serials.size(), distinct.size()) << ::testing::PrintToString(serials);
}

TEST(SerialRestart, NoSerialNumberIsHandedOutTwiceHoweverTheStationEnds)
{
    struct Road {
        Front front;
        std::vector<End> ends;  // one run each, the station started again after each
    } roads[] = {
        {Front::CONSOLE, {End::SIGTERM_END, End::SIGKILL_END, End::SIGTERM_END}},
        {Front::WINDOW, {End::EXIT, End::SIGTERM_END, End::SAVE_THEN_SIGKILL, End::SIGKILL_END, End::EXIT}},
    };
    for (const Mode& m : {AUTOMATIC, FIXED, INCREMENTING}) {
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(m.name) + (road.front == Front::CONSOLE ? ", console tool" : ", window"));
            expectEachNumberOnce(m, road.front, road.ends);
        }
    }
}

// The counter's file, its bytes and its name alike, reaches the disk before
// a device gets a number, in the folder the file stands in when its place
// is a link: a power cut after the devices took theirs keeps every number
// for the next run.
TEST(SerialRestart, APowerCutKeepsEveryNumberHandedOut)
{
    const std::vector<End> ends = {End::POWER_CUT, End::POWER_CUT, End::SIGTERM_END};
    for (const Mode& m : {AUTOMATIC, INCREMENTING}) {
        SCOPED_TRACE(m.name);
        expectEachNumberOnce(m, Front::CONSOLE, ends);
    }
    SCOPED_TRACE("a linked profile");
    expectEachNumberOnce(INCREMENTING, Front::CONSOLE, ends, Profile::LINKED);
}

// Lines of a file.
int lineCount(const std::string& file)
{
    const std::string text = test_support::readFile(file);
    return int(std::count(text.begin(), text.end(), '\n'));
}

// The console station takes one device's serial number while a power cut
// comes after each step of the profile's write in turn (each write, sync and
// rename, counted by a run left whole): the profile the disk gives back
// after the cut is the one before the number or the one after, whole.
TEST(SerialRestart, APowerCutAtEachStepOfTheSerialWriteKeepsTheOldProfileOrTheNew)
{
    test_support::TempFolder station;
    const std::string& folder = station.path();
    fs::copy(TESSOR_SAMPLES, folder, fs::copy_options::recursive);
    code_test::makeTree(folder);
    fs::create_directories(folder + "/ports");
    const std::string etc = folder + "/releases/usr/etc";
    const std::string profile = etc + "/UserSetting.ini";
    ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", "autoStart", "1", profile.c_str()));
    ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", "SNGenMode", "2", profile.c_str()));
    const std::string before = test_support::readFile(profile);
    const std::string steps = folder + "/steps";
    std::string after;
    // Run 0 is left whole; run N is cut after step N.
    for (int cut = 0, runs = 1; cut < runs; ++cut) {
        SCOPED_TRACE("cut after step " + std::to_string(cut));
        std::ofstream(profile, std::ios::binary) << before;
        fs::remove(steps);
        test_support::SyncedFolder synced(etc, folder + "/synced", SYNCED_FILES_PRELOAD);
        ToolProcess::Environment environment = synced.environment();
        environment[0].second = std::string(KILL_AFTER_PRELOAD) + ":" + environment[0].second;
        environment.insert(environment.end(), {{"TAVAL_PORTS", folder + "/ports"},
                                               {"KILL_AFTER_FILE", profile},
                                               {"KILL_AFTER_STEP", std::to_string(cut)},
                                               {"KILL_AFTER_LOG", steps}});
        ToolProcess tool(folder, environment, ToolProcess::program(TESSOR_TOOL, {"-f", "tessor.cfg"}));
        const std::string device = folder + "/devices/disk" + std::to_string(cut);
        test_support::writeDeviceIni(device, {{"Device.Variant", "6716"},
                                              {"Device.FlashId", "ECD35195"},
                                              {"Device.BlocksPerChip", "1024"},
                                              {"Device.PagesPerBlock", "64"},
                                              {"Device.SectorsPerPage", "4"}});
        fs::create_directory_symlink(device, folder + "/ports/port0");
        const std::string log = folder + "/tessor.log";
        // Every step of the number's write comes before its device is built.
        const bool built = tool.waitUntil([&] { return occurrences(log, BUILT) >= 1; }, RUN_LIMIT);
        if (cut == 0) {
            ASSERT_TRUE(built) << tool.errors() << test_support::readFile(log);
            tool.signal(SIGTERM);
            EXPECT_EQ(0, tool.wait(RUN_LIMIT)) << tool.errors();
            after = test_support::readFile(profile);
            ASSERT_NE(before, after);
            runs = lineCount(steps) + 1;
            ASSERT_GE(runs, 4) << test_support::readFile(steps);
        } else {
            EXPECT_FALSE(built);
            (void)tool.wait();  // ended: killed at its step
            EXPECT_EQ(cut, lineCount(steps)) << test_support::readFile(steps);
            synced.cut();
            const std::string found = test_support::readFile(profile);
            EXPECT_TRUE(found == before || found == after) << found;
        }
        fs::remove(folder + "/ports/port0");
        fs::remove(log);
    }
}

}  // namespace
