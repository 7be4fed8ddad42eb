// The window's start-up as an operator meets it when something is missing:
// the message it shows (headless: standard error) and its exit status.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini/FileHold.h"
#include "support/TempFolder.h"
#include "support/Waits.h"

namespace {

constexpr int START_FAILED_STATUS = 3;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

using test_support::readFile;

class StartUpTest : public ::testing::Test {
protected:

    // Runs the window tool in the folder with the message boxes logged.
    Outcome start(const std::vector<std::string>& arguments, const char* language = "C")
    {
        const std::string out = m_dir + "/out.txt";
        const std::string err = m_dir + "/err.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(m_dir.c_str()) != 0 || !freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) {
                _exit(127);
            }
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("TESSOR_MESSAGE_BOX", "log", 1);
            setenv("LC_ALL", language, 1);
            std::vector<char*> argv{const_cast<char*>(MAVIK_TOOL)};
            for (const std::string& a : arguments) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(MAVIK_TOOL, argv.data());
            _exit(127);
        }
        Outcome run;
        int status = 0;
        if (!test_support::waitUntil([&] { return waitpid(pid, &status, WNOHANG) != 0; }, std::chrono::seconds(20))) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the tool did not end";
            return run;
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = readFile(out);
        run.err = readFile(err);
        return run;
    }

    // station.cfg: a factory station of `count` ports, and `more` lines;
    // its user profile is `profile` (none when empty).
    void writeStation(const std::string& count, const std::string& more = "",
                      const std::string& profile = "UserProfile string UserSetting.ini\n")
    {
        std::filesystem::copy_file(std::string(TESSOR_SAMPLES) + "/releases/usr/etc/UserSetting.ini",
                                   m_dir + "/UserSetting.ini", std::filesystem::copy_options::overwrite_existing);
        std::ofstream(m_dir + "/station.cfg") << "Display_Name string Window Test\n"
                                              << "Log_Level int 3\n"
                                              << "LogFilename string " << m_dir << "/station.log\n"
                                              << "PlugIn list UsbMgr udisk\n"
                                              << "Device_Count int " << count << "\n"
                                              << "CurrentFunction string UDiskFactory\n"
                                              << "ChipSet string 6716\n"
                                              << profile << more;
    }

    test_support::TempFolder m_folder;
    const std::string& m_dir = m_folder.path();
};

TEST_F(StartUpTest, WithoutArgumentsItAsksForTheShortcut)
{
    const Outcome run = start({});
    EXPECT_EQ(run.status, START_FAILED_STATUS);
    EXPECT_NE(run.err.find("No configuration file is found! Please start it with shortcut icon!"), std::string::npos)
        << run.err;
}

TEST_F(StartUpTest, AMissingConfigurationFileEndsTheStart)
{
    const Outcome run = start({"-F", "missing.cfg"});
    EXPECT_EQ(run.status, START_FAILED_STATUS);
    EXPECT_NE(run.err.find("can not open " + m_dir + "/missing.cfg"), std::string::npos) << run.err;
}

// A station the device layer refuses (a port count the window cannot show,
// each on a channel of its own; a function word it does not know; a factory
// station without a user profile to keep its serial numbers in, whose user
// profile another station holds, or one of two names, hard links in one
// folder or two) shows the refusal in its box, as the console names it.
TEST_F(StartUpTest, AStationTheDeviceLayerRefusesShowsItsMessage)
{
    const std::string profile = "UserProfile string UserSetting.ini\n";
    const struct {
        const char* count;
        const char* more;
        std::string profile;
        std::string refusal;
        bool held = false;  // the user profile by another station
        const char* link = nullptr;  // a second name of the user profile
    } stations[] = {
        {"0", "", profile, "tag Device_Count '0' is not a port count of 1..20"},
        {"21", "", profile, "tag Device_Count '21' is not a port count of 1..20"},
        {"40", "", profile, "tag Device_Count '40' is not a port count of 1..20"},
        {"4", "CurrentFunction string UDiskFactroy\n", profile,
         "line 9: value 'UDiskFactroy' of tag CurrentFunction is none of UDiskFactory, UDiskUser, Kelvo"},
        {"4", "", "", m_dir + "/station.cfg: tag UserProfile is missing: a factory station keeps the serial numbers"},
        {"4", "", "userprofile string UserSetting.ini\n",
         m_dir + "/station.cfg line 8: tag 'userprofile' is no tag (tags are written as UserProfile is)"},
        {"4", "SampleFile string ScanSample.dat\n", profile,
         m_dir + "/station.cfg line 8: tag UserProfile 'UserSetting.ini' names a user profile another running station "
                 "holds",
         true},
        {"4", "SampleFile string ScanSample.dat\n", profile,
         m_dir + "/station.cfg line 8: tag UserProfile 'UserSetting.ini' names a user profile of 2 names (hard links)",
         false, "Second.ini"},
        {"4", "SampleFile string ScanSample.dat\n", profile,
         m_dir + "/station.cfg line 8: tag UserProfile 'UserSetting.ini' names a user profile of 2 names (hard links)",
         false, "other/UserSetting.ini"},
    };
    for (const auto& station : stations) {
        SCOPED_TRACE(station.refusal);
        writeStation(station.count, station.more, station.profile);
        std::optional<Tessor::IO::FileHold> other;
        if (station.held) {
            other.emplace(m_dir + "/UserSetting.ini");
        }
        if (station.link != nullptr) {
            std::filesystem::create_directories(m_dir + "/other");
            std::filesystem::create_hard_link(m_dir + "/UserSetting.ini", m_dir + "/" + station.link);
        }
        const Outcome run = start({"/debug", "-fstation.cfg"});
        EXPECT_EQ(run.status, START_FAILED_STATUS);
        EXPECT_NE(run.out.find("some error in device management\n"), std::string::npos) << run.out;
        // The box's second line.
        const std::string heading = "Some Errors found in Device Layer\n";
        const size_t at = run.err.find(heading);
        ASSERT_NE(at, std::string::npos) << run.err;
        const size_t from = at + heading.size();
        const std::string shown = run.err.substr(from, run.err.find('\n', from) - from);
        EXPECT_NE(shown.find(station.refusal), std::string::npos) << shown;
        if (station.link != nullptr) {
            std::filesystem::remove(m_dir + "/" + station.link);
        }
    }
}

// Told in the system's language once the configuration names its texts.
TEST_F(StartUpTest, TheDeviceLayersRefusalIsToldInTheSystemsLanguage)
{
    const struct {
        const char* language;
        const char* tag;
        const char* file;
        const char* message;
    } languages[] = {
        {"zh_CN.UTF-8", "sChinese", "locale_sc.ini", "设备层发现错误"},
        {"zh_TW.UTF-8", "tChinese", "locale_tc.ini", "設備層發現錯誤"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        writeStation("21", std::string("LocaleFile list ") + l.tag + " " + TESSOR_SAMPLES + "/releases/usr/etc/" +
                               l.file + "\n");
        const Outcome run = start({"/debug", "-fstation.cfg"}, l.language);
        EXPECT_EQ(run.status, START_FAILED_STATUS);
        EXPECT_NE(run.err.find(l.message), std::string::npos) << run.err;
    }
}

}  // namespace
