// The login tool ends once its work is done: the UI manager ends the wait of
// the main thread, and the process ends there with status 1.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "schema/device/BaseDevice.h"
#include "schema/device/DeviceMgr.h"
#include "schema/event/BaseManager.h"
#include "schema/event/UiEvent.h"
#include "schema/ui/RunAgent.h"
#include "schema/ui/UiInterfaceMgr.h"
#include "support/CodeTree.h"
#include "support/TempFolder.h"
#include "usb/ops/UsbProduction.h"

namespace {

using namespace Tessor::schema;
namespace fs = std::filesystem;

// Start-up as the tool does it, then a build-ok report of the one device.
void runLoginStation(const std::string& folder)
{
    // The tool's names in login.cfg are relative, so the process must run from the station folder.
    if (chdir(folder.c_str()) != 0) {
        // Each early exit uses its own status, none of them 1, so only the end of waitForEnd can
        // satisfy the test.
        std::exit(2);
    }
    if (!RunAgent::setCfgParm("login.cfg")) {
        std::exit(2);
    }
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // The signals are blocked before any thread starts, so every thread inherits the mask; the
    // same set is then given to waitForEnd.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    Tessor::usb::installUsbProduction();
    RunAgent* agent = RunAgent::instance();
    UiInterfaceMgr* ui = new UiInterfaceMgr(agent->getManager());
    (void)agent->init(ui);  // the exit is what is looked at, whatever the start-up gave
    // Registered after init so that std::exit, including the final one, runs the shutdown.
    std::atexit(&RunAgent::shutdown);
    if (agent->run() != 0) {
        std::exit(3);
    }
    // A build-ok report for the single device is what ends the login tool's wait.
    Sptr<UiEvent> done(new UiEvent(UI_SIG_BUILD_OK));
    done->setDevice(dynamic_cast<BaseDevice*>(agent->findDeviceMgr(1)->getManager(0)));
    ui->reportEvent(Sptr<BaseEvent>(done));
    // The status under test is whatever waitForEnd returns.
    std::exit(agent->waitForEnd(stops));
}

TEST(LoginExitTest, TheLoginToolEndsWithStatusOneWithoutWaitingForItself)
{
    // The threadsafe style runs the test binary afresh for the child instead of forking this
    // process, since the tool starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const test_support::TempFolder station;
    const std::string& folder = station.path();
    const std::string etc = std::string(TESSOR_SAMPLES) + "/releases/usr/etc";
    // Real profiles from the samples, so the start-up reads the same files a station does.
    for (const char* file : {"FlashChip.ini", "UserSetting.ini", "Mp3Config.ini"}) {
        fs::copy_file(etc + "/" + file, folder + "/" + file);
    }
    code_test::makeTree(folder);
    // The function is Kelvo, the login function whose end this test checks.
    std::ofstream(folder + "/login.cfg") << "Log_Level int 3\n"
                                         << "PlugIn list UsbMgr udisk\n"
                                         << "FlashProfile string FlashChip.ini\n"
                                         << "UserProfile string UserSetting.ini\n"
                                         << "Mp3Profile string Mp3Config.ini\n"
                                         << "CurrentFunction string Kelvo\n"
                                         << "ChipSet string 6716\n"
                                         << "ScanCode list 6716 releases/code/scan_6716.img\n"
                                         << "UdiskCode list 6716 releases/code/udisk_6716.img\n"
                                         << "SampleFile string ScanSample.dat\n";
    // The empty pattern leaves standard error unchecked; only the exit status counts.
    EXPECT_EXIT(runLoginStation(folder), ::testing::ExitedWithCode(1), "");
}

}  // namespace
