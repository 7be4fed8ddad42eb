// Brings the engine up from the configuration file and takes it down at
// process exit; the directory of the running managers.
#pragma once

#include <csignal>

#include <atomic>
#include <memory>
#include <string>

#include "platform/taval/Taval.h"
#include "schema/base/Sptr.h"
#include "schema/event/BaseEvent.h"

namespace Tessor::IO {
class FileHold;
}

namespace Tessor::schema {

class BaseManager;
class DeviceMgr;
class UiInterfaceMgr;
enum VERSION_T : int;

class RunAgent {
public:
    static constexpr int PARAM_SIZE = 1024;
    // Exit status of a station that cannot start: neither success nor the
    // login function's 1, nor the 2 of a failed check.
    static constexpr int START_FAILED_STATUS = 3;

    [[nodiscard]] static bool setCfgParm(const char* fileName);
    // Created on the first call from the configuration file set before.
    static RunAgent* instance();
    // Registered to run at process exit; later calls only print.
    static void shutdown();
    // Called on a manager's own thread: the exit-time shutdown does not wait
    // for the manager of the thread that ends the process.
    static void markManagerThread(BaseManager* manager);

    ~RunAgent();
    RunAgent(const RunAgent&) = delete;
    RunAgent& operator=(const RunAgent&) = delete;

    // Makes `ui` the manager the devices report to (ManagerDirectory).
    [[nodiscard]] int init(UiInterfaceMgr* ui);
    // 0 once the device side runs. A configuration that gives the station
    // nothing to run, or production settings it cannot use, is refused
    // before anything starts: its cause goes to standard error and the UI
    // manager is detached, left to its creator.
    [[nodiscard]] int run();
    // Why run() refused the station; empty while it did not.
    const std::string& getStartFailure() const { return m_startFailure; }
    void join();
    // Ends the front end's waitForEnd with `status`, from any thread: the
    // process ends on its main thread, after the managers' threads.
    void requestEnd(int status);
    // Waits for one of `stops` (blocked in every thread since before the
    // managers started) or for requestEnd, then joins; the exit status.
    int waitForEnd(const sigset_t& stops);
    VERSION_T getVersion();
    char* getVersionInfo() { return m_versionInfo; }
    BaseManager* getManager() { return m_root; }
    BaseManager* getUiMgr();
    Sptr<EventQueue> getUiQueue();
    DeviceMgr* findDeviceMgr(int index);
    Sptr<EventQueue> findDeviceQueue(int index);
    DEVICE_MGR_T* getDeviceMgr() { return m_deviceMgr; }

    static char cfgParm[PARAM_SIZE];

private:
    explicit RunAgent(const char* fileName);

    [[nodiscard]] int addPlugIn(const char* name, const char* value);
    // Whether the station holds its user profile, taken as it was made,
    // when it hands out serial numbers: a second station on the profile
    // would hand out the numbers this one does. False, the cause in
    // m_startFailure, when it could not be taken.
    [[nodiscard]] bool holdUserProfile();
    // What writes of a run stopped by force left, in the folders the
    // station writes files into; only once this station holds its ports.
    static void removeLeftovers();
    void stop();

    static RunAgent* agent;

    bool m_shutdownDone = false;
    std::atomic<int> m_endStatus{0};
    BaseManager* m_root = nullptr;
    DEVICE_MGR_T* m_deviceMgr = nullptr;
    int m_portLimit = 0;
    // The first stored production setting that cannot be used.
    std::string m_settingsRefusal;
    std::string m_startFailure;
    std::unique_ptr<Tessor::IO::FileHold> m_profileHold;
    char m_versionInfo[PARAM_SIZE];
};

}  // namespace Tessor::schema
