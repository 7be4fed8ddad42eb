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
#include <functional>
#include <memory>
#include <optional>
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

// The serial text of a device built, as the copies of the configuration
// table on its flash hold it: they must agree.
std::optional<std::string> serialNumberOf(const std::string& device)
{
    // Where a 6716 table keeps the text: 18 bytes, zero-ended.
    constexpr size_t SERIAL_TEXT = 0x136;
    constexpr size_t SERIAL_SIZE = 18;
    const system_area::SystemArea area = system_area::read(device);
    EXPECT_EQ("", area.error) << device;
    EXPECT_EQ(2u, area.copies.size()) << device;
    std::set<std::string> copies;
    for (const system_area::Copy& copy : area.copies) {
        const auto* text = reinterpret_cast<const char*>(copy.table.data()) + SERIAL_TEXT;
        copies.emplace(text, strnlen(text, SERIAL_SIZE));
    }
    EXPECT_EQ(1u, copies.size()) << device << ": " << ::testing::PrintToString(copies);
    return copies.empty() ? std::nullopt : std::optional<std::string>(*copies.begin());
}

// A device of the stations' part in `folder`.
void makeDevice(const std::string& folder)
{
    test_support::writeDeviceIni(folder, {{"Device.Variant", "6716"},
                                          {"Device.FlashId", "ECD35195"},
                                          {"Device.BlocksPerChip", "1024"},
                                          {"Device.PagesPerBlock", "64"},
                                          {"Device.SectorsPerPage", "4"}});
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
            makeDevice(device);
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

    // The serial text of every device built.
    std::vector<std::string> serialNumbers() const
    {
        std::vector<std::string> serials;
        for (const std::string& device : m_devices) {
            if (std::optional<std::string> serial = serialNumberOf(device)) {
                serials.push_back(*serial);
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
        makeDevice(device);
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

// A console station of its own folder on the user profile `profile`, which
// stands outside it, in the incrementing mode; each device is plugged into a
// port of its own.
class ProfileStation {
public:
    ProfileStation(const std::string& folder, const std::string& profile) : m_folder(folder)
    {
        fs::copy(TESSOR_SAMPLES, folder, fs::copy_options::recursive);
        code_test::makeTree(folder);
        fs::create_directories(folder + "/ports");
        const std::string config = folder + "/tessor.cfg";
        std::string text = test_support::readFile(config);
        const size_t line = text.find("UserProfile");
        text.replace(line, text.find('\n', line) - line, "UserProfile string " + profile);
        std::ofstream(config) << text;
    }

    // The station's status when it stops at start; -1 once it runs.
    int start()
    {
        m_tool = std::make_unique<ToolProcess>(m_folder, ToolProcess::Environment{{"TAVAL_PORTS", m_folder + "/ports"}},
                                               ToolProcess::program(TESSOR_TOOL, {"-f", "tessor.cfg"}));
        if (m_tool->waitFor("Ready", RUN_LIMIT) &&
            m_tool->waitUntil([&] { return fs::exists(m_folder + "/ports/port-count"); }, RUN_LIMIT)) {
            return -1;
        }
        return m_tool->wait(RUN_LIMIT);
    }

    // Plugs a new device, waits until its road ends and tells how: its
    // folder, or the failure its log line tells.
    std::string plug()
    {
        const std::string port = std::to_string(m_plugged++);
        const std::string device = m_folder + "/devices/disk" + port;
        makeDevice(device);
        const std::string log = m_folder + "/tessor.log";
        const auto ended = [&] { return occurrences(log, BUILT) + occurrences(log, "Next State is 'StateError'"); };
        const int before = ended();
        fs::create_directory_symlink(device, m_folder + "/ports/port" + port);
        EXPECT_TRUE(m_tool->waitUntil([&] { return ended() > before; }, RUN_LIMIT)) << test_support::readFile(log);
        const std::string text = test_support::readFile(log);
        const size_t failure = text.find("UDISK-" + port + " fails with ");
        return failure == std::string::npos ? device : text.substr(failure, text.find('\n', failure) - failure);
    }

    void stop()
    {
        m_tool->signal(SIGTERM);
        EXPECT_EQ(0, m_tool->wait(RUN_LIMIT)) << m_tool->errors();
        EXPECT_EQ(std::string::npos, m_tool->errors().find("Sanitizer")) << m_tool->errors();
    }

    const std::string& errors() const { return m_tool->errors(); }

private:
    const std::string m_folder;
    std::unique_ptr<ToolProcess> m_tool;
    int m_plugged = 0;
};

// The path of a running station's user profile led elsewhere: its next device
// fails with 0x8031, naming the profile and what changed, and hands out no
// number; a second station on the new path takes the next number. A second
// station is refused only while the first holds the very file: a profile of
// the same name in a folder of its own starts beside it.
TEST(SerialRestart, AStationWhoseProfilePathLeadsElsewhereHandsOutNoMoreNumbers)
{
    const struct {
        const char* name;
        // Changes the place under `root`, where the station's profile path is
        // root/current/UserSetting.ini and current a link to release1; the
        // path of the second station's profile.
        std::function<std::string(const std::string& root)> change;
        const char* told;
        // The second station starts while the first still holds the file.
        bool startsBeside;
        // The first station builds a device before the change, so the file it
        // holds is one it wrote.
        bool buildsFirst;
    } cases[] = {
        {"the folder moved and a copy restored in its place",
         [](const std::string& root) {
             fs::rename(root + "/release1", root + "/moved");
             fs::copy(root + "/moved", root + "/release1");
             return root + "/current/UserSetting.ini";
         },
         "its path leads to another folder than the one this station holds", true, false},
        {"the link flipped to a new release",
         [](const std::string& root) {
             fs::copy(root + "/release1", root + "/release2");
             fs::remove(root + "/current");
             fs::create_directory_symlink(root + "/release2", root + "/current");
             return root + "/current/UserSetting.ini";
         },
         "its path leads to another folder than the one this station holds", true, false},
        {"the file renamed",
         [](const std::string& root) {
             fs::rename(root + "/release1/UserSetting.ini", root + "/release1/Renamed.ini");
             return root + "/release1/Renamed.ini";
         },
         "no file stands at its path any more", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempFolder folder;
        const std::string root = folder.path() + "/profiles";
        fs::create_directories(root + "/release1");
        const std::string profile = root + "/release1/UserSetting.ini";
        fs::copy_file(std::string(TESSOR_SAMPLES) + "/releases/usr/etc/UserSetting.ini", profile);
        ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", "autoStart", "1", profile.c_str()));
        fs::create_directory_symlink(root + "/release1", root + "/current");
        ProfileStation first(folder.path() + "/first", root + "/current/UserSetting.ini");
        ASSERT_EQ(-1, first.start()) << first.errors();
        const std::string built = c.buildsFirst ? first.plug() : std::string();

        const std::string moved = c.change(root);
        ProfileStation second(folder.path() + "/second", moved);
        if (c.startsBeside) {
            ASSERT_EQ(-1, second.start()) << second.errors();
        } else {
            EXPECT_EQ(3, second.start());
            EXPECT_NE(std::string::npos, second.errors().find("names a user profile another running station holds")) << second.errors();
        }
        const std::string refused = first.plug();
        EXPECT_EQ(0u, refused.find(c.buildsFirst ? "UDISK-1 fails with 0x8031: " : "UDISK-0 fails with 0x8031: "))
            << refused;
        EXPECT_NE(std::string::npos,
                  refused.find(root + "/current/UserSetting.ini no longer leads to the file this station holds: " +
                               c.told))
            << refused;
        if (!c.startsBeside) {
            ASSERT_EQ(-1, second.start()) << second.errors();
        }
        const std::string next = second.plug();
        first.stop();
        second.stop();
        if (c.buildsFirst) {
            EXPECT_EQ(serialNumberOf(built), "DEMO00000001");
        }
        EXPECT_EQ(serialNumberOf(next), c.buildsFirst ? "DEMO00000002" : "DEMO00000001");
    }
}

}  // namespace
