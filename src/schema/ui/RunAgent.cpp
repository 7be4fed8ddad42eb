/*
 * Starts and ends the station's manager tree. instance builds the one agent from the config file
 * named by setCfgParm: it opens the log, makes the startup ID and the root manager, and takes a
 * hold on the user profile when serial numbers are handed out. init attaches the UI manager. run
 * checks the station, settings and profile hold, adds the UI manager and one UsbDeviceMgr per
 * plug-in to the root, clears leftover files and starts the tree. requestEnd wakes waitForEnd
 * through a signal, and shutdown stops the tree once.
 */
#include "schema/ui/RunAgent.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/CodePage.h"
#include "core/HostPath.h"
#include "platform/ini/FileHold.h"
#include "platform/ini/RegularFile.h"
#include "platform/orrin/Orrin.h"
#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDeviceMgr.h"
#include "schema/event/BaseManager.h"
#include "schema/event/ManagerDirectory.h"
#include "schema/ui/UiInterfaceMgr.h"

namespace Tessor::schema {

RunAgent* RunAgent::agent = nullptr;
char RunAgent::cfgParm[RunAgent::PARAM_SIZE] = {};

namespace {

// Set per thread by markManagerThread, so stop can tell which manager's thread is calling it.
thread_local BaseManager* t_ownManager = nullptr;

const char* const VERSION_FORMAT = "%s (version: %s.%s.%s-%s %s %s, %s)";

// Below the working folder: the files the window's pages and the photo
// frame write.
const char* const RESOURCE_TREE = "releases";

std::string folderOf(const std::string& file)
{
    const std::string folder = std::filesystem::path(file).parent_path().string();
    // A bare file name has an empty parent path, so its folder counts as the working folder ".".
    return folder.empty() ? "." : folder;
}

std::string configPath(const char* fileName)
{
    // An absolute path is used as it is; any other name is joined to the current working
    // directory, e.g. "a.ini" becomes "<cwd>/a.ini".
    if (fileName[0] == '/') {
        return fileName;
    }
    return std::string(SystemInfo::getCurrentWorkingDirectory()) + "/" + fileName;
}

}  // namespace

bool RunAgent::setCfgParm(const char* fileName)
{
    if (fileName == nullptr) {
        return false;
    }
    // A name that is too long is cut to fit cfgParm. The name only counts if it is set before the
    // first instance() call.
    std::snprintf(cfgParm, sizeof(cfgParm), "%s", fileName);
    return true;
}

RunAgent* RunAgent::instance()
{
    // The first call makes the agent; later calls return that same agent whatever cfgParm then
    // holds.
    if (agent == nullptr) {
        agent = new RunAgent(cfgParm);
    }
    return agent;
}

RunAgent::RunAgent(const char* fileName)
{
    setDefaultLogLabel("AGENT");
    const std::string path = configPath(fileName);
    std::string reason;
    const int file = Tessor::IO::openRegularFile(path, reason);
    // The file is opened only to check that it opens; a failure ends the process before any
    // manager exists.
    if (file < 0) {
        std::fprintf(stderr, "can not open %s: %s\n", path.c_str(), reason.c_str());
        std::exit(START_FAILED_STATUS);
    }
    ::close(file);
    UsbConfiguration::instance(path);
    UsbConfiguration* config = UsbConfiguration::instance();
    TESSOR_ASSERT(config != nullptr);
    // An empty log name skips opening; a return of 0 from openLogFile counts as failure and is
    // logged.
    if (!config->getLogFilename().empty() && openLogFile(config->getLogFilename().c_str()) == 0) {
        CPLOG(1, "Could not open %s", config->getLogFilename().c_str());
    }
    setLogLevel(config->getLogLevel());
    // The configured size is scaled by 1024, e.g. 512 becomes 524288.
    setLogSizeLimit(static_cast<long long>(config->getLogSize()) * 1024);
    config->logNotices();
    if (config->getLogLevel() == LOG_DBUG) {
        config->show();
    }
    m_shutdownDone = false;
    std::srand(SystemInfo::getSystemTick());
    const int high = std::rand() & 0xFFFF;
    const int low = std::rand() & 0xFFFF;
    // Two random 16-bit halves make the ID, e.g. high 0x1234 and low 0xABCD give 0x1234ABCD.
    SystemInfo::uniqueId = (high << 16) | low;
    m_root = new BaseManager(nullptr, "AgentMgr");
    // Published at once so operators can find the device managers under the root.
    ManagerDirectory::setRoot(m_root);
    std::snprintf(m_versionInfo, sizeof(m_versionInfo), VERSION_FORMAT, "frameWork", "01", "2", "00", "00",
                  "Dec 22 2010", "13:37:50", "debug");
    char utility[PARAM_SIZE] = {};
    std::snprintf(utility, sizeof(utility), VERSION_FORMAT, "Kestle", "01", "0", "00", "00", "Jan  8 2010",
                  "15:12:35", "release");
    CPLOG(5, "Tessor (Built at Dec 22 2010 13:37:50)");
    CPLOG(5, "%s", sharedVersionInfo());
    CPLOG(5, "%s", deviceLayerVersionInfo());
    CPLOG(5, "%s", utility);
    CPLOG(5, "%s", m_versionInfo);
    CPLOG(5, "Startup ID : %x", SystemInfo::uniqueId);
    CPLOG(7, "PID is %d", static_cast<int>(getpid()));
    // Before the profile is read: the counter read is the one this station
    // holds. A hold not taken stops the start in run(), with the cause.
    if (config->handsOutSerialNumbers() && !config->getUserFileName().empty()) {
        m_profileHold = std::make_unique<Tessor::IO::FileHold>(config->getUserFileName());
    }
}

RunAgent::~RunAgent() { CPLOG(7, "Destorying RunAgent....."); }

int RunAgent::init(UiInterfaceMgr* ui)
{
    CPLOG(7, "Create UiInterfaceMgr");
    TESSOR_ASSERT(ui != nullptr);
    ManagerDirectory::attachUi(ui);
    // Both values are read now and checked in run, before any manager thread starts.
    m_portLimit = ui->getPortLimit();
    m_settingsRefusal = ui->settingsRefusal();
    std::fprintf(stdout, "Ready\n");
    return 0;
}

int RunAgent::run()
{
    // Refused before any manager or thread runs, so the process can end at
    // once; the UI manager, which never joined the tree, is handed back.
    const UsbConfiguration* config = UsbConfiguration::instance();
    // The checks stop at the first failure. checkStation fills m_startFailure itself; the middle
    // test copies the settings refusal in and fails when it is non-empty; holdUserProfile sets its
    // own cause.
    if (!config->checkStation(m_portLimit, m_startFailure) || !(m_startFailure = m_settingsRefusal).empty() ||
        !holdUserProfile()) {
        // A refused line of the file was told as it was read.
        const std::vector<std::string>& told = config->getNotices();
        // A cause already among the config's notices is not printed again.
        if (std::find(told.begin(), told.end(), m_startFailure) == told.end()) {
            std::fprintf(stderr, "%s\n", Tessor::CodePage::toTerminal(m_startFailure).c_str());
            cpLogForced(LOG_ERR, __FILE__, __LINE__, "%s", m_startFailure.c_str());
        }
        ManagerDirectory::detachUi();
        return -1;
    }
    // The UI manager joins first, so it is the root's first child, ahead of the device managers.
    m_root->addManager(getUiMgr());
    const std::map<std::string, std::string> plugIns = UsbConfiguration::instance()->getPlugIns();
    // Plug-ins are added in the map's key order. The first failure removes only the UI manager and
    // returns that code; device managers already added stay under the root.
    for (const auto& [name, value] : plugIns) {
        const int result = addPlugIn(name.c_str(), value.c_str());
        if (result != 0) {
            // The UI manager never ran: it leaves the tree and is handed back.
            m_root->removeManager(getUiMgr());
            ManagerDirectory::detachUi();
            return result;
        }
    }
    // Runs before the UI manager and the tree start, so only files from earlier runs can be
    // removed.
    removeLeftovers();
    getUiMgr()->execute();
    return m_root->startup();
}

bool RunAgent::holdUserProfile()
{
    const UsbConfiguration* config = UsbConfiguration::instance();
    // When no serial numbers are handed out, no hold is needed and the check passes.
    if (!config->handsOutSerialNumbers()) {
        return true;
    }
    TESSOR_ASSERT(m_profileHold);
    switch (m_profileHold->outcome()) {
    case Tessor::IO::FileHold::Outcome::Taken: return true;
    case Tessor::IO::FileHold::Outcome::HeldElsewhere:
        m_startFailure = config->userProfileSetting() +
                         " names a user profile another running station holds: one station at a time hands out "
                         "its serial numbers; give each station a user profile of its own";
        break;
    case Tessor::IO::FileHold::Outcome::MoreNames:
        m_startFailure = config->userProfileSetting() + " names a user profile of " + m_profileHold->reason() +
                         " names (hard links): every write of a serial number replaces the file, which parts its "
                         "names, and each would go on counting from the same number; give each station a user "
                         "profile of its own";
        break;
    case Tessor::IO::FileHold::Outcome::Unavailable:
        m_startFailure = config->userProfileSetting() + " cannot be held for this station: " + m_profileHold->reason();
        break;
    }
    // Every outcome except Taken ends here, so the hold is dropped before the start is refused.
    m_profileHold.reset();
    return false;
}

void RunAgent::removeLeftovers()
{
    const UsbConfiguration* config = UsbConfiguration::instance();
    // A set, so a folder named twice is swept once; the log and sample folders are used as
    // written, the profile folders after HostPath::toHost.
    std::set<std::string> folders = {folderOf(config->getLogFilename()), folderOf(config->getSampleFileName())};
    // The profiles are written where the INI layer finds them.
    for (const std::string& file : {config->getFlashFileName(), config->getLcdFileName(), config->getUserFileName(),
                                    config->getDpfFileName(), config->getMp3FileName()}) {
        if (!file.empty()) {
            folders.insert(folderOf(Tessor::HostPath::toHost(file)));
        }
    }
    // The resource tree is swept with true and the other folders with false; the count is the sum
    // of all sweeps.
    int removed = Tessor::IO::removeLeftovers(RESOURCE_TREE, true);
    for (const std::string& folder : folders) {
        removed += Tessor::IO::removeLeftovers(folder, false);
    }
    if (removed > 0) {
        CPLOG(4, "removed %d unfinished files that writes of a stopped run left", removed);
    }
}

int RunAgent::addPlugIn(const char* name, const char* /*value*/)
{
    UsbDeviceMgr* manager = new UsbDeviceMgr(m_root, name);
    // m_deviceMgr ends up holding the device manager of the last plug-in added.
    m_deviceMgr = manager->getDeviceMgr();
    const int result = manager->init();
    // A failed init is reported on stderr and in the log, yet the manager is still started and
    // added to the root; the nonzero result makes run stop.
    if (result != 0) {
        m_startFailure = std::string(name) + ": " + manager->getStartFailure();
        std::fprintf(stderr, "%s\n", Tessor::CodePage::toTerminal(m_startFailure).c_str());
        cpLogForced(LOG_ERR, __FILE__, __LINE__, "%s", m_startFailure.c_str());
    }
    CPLOG(7, "%s is registered", name);
    manager->execute();
    m_root->addManager(manager);
    return result;
}

void RunAgent::join()
{
    CPLOG(7, "Threads join");
    CPLOG(7, "UiMgr Thread join");
    CPLOG(7, "All Threads in Agent have been exit");
}

void RunAgent::requestEnd(int status)
{
    // The status is stored before the signal, so waitForEnd returns it.
    m_endStatus = status;
    // Pending until the main thread's wait takes it: every thread blocks it.
    ::kill(::getpid(), SIGTERM);
}

int RunAgent::waitForEnd(const sigset_t& stops)
{
    int received = 0;
    // Blocks until one of `stops` arrives; which signal it was is not used.
    sigwait(&stops, &received);
    join();
    return m_endStatus;
}

void RunAgent::shutdown()
{
    const char* text = "shutdown procedure is called when exit normally or abnormally.....";
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
    CPLOG(7, "%s", text);
    // m_shutdownDone makes every later call only print, so stop runs at most once for the agent.
    if (agent != nullptr && !agent->m_shutdownDone) {
        agent->m_shutdownDone = true;
        agent->stop();
    }
}

void RunAgent::stop()
{
    // Running passes learn of the end first, so no device keeps the exit
    // waiting for the rest of its pass.
    const int count = m_root->getManagerCount();
    // Every DeviceMgr child cancels its devices before any manager is removed.
    for (int i = 0; i < count; ++i) {
        DeviceMgr* devices = dynamic_cast<DeviceMgr*>(m_root->getManager(i));
        if (devices != nullptr) {
            devices->cancelDevices();
        }
    }
    // From here on, reports to the UI are dropped and their failures only logged.
    ManagerDirectory::detachUi();
    CPLOG(7, "shutdown device layer and all devices in logical layer.....");
    // The manager whose thread ends the process cannot end before it: it
    // goes with the process.
    BaseManager* own = t_ownManager;
    // Only when the calling thread's own manager is a direct child of the root is it taken out and
    // shut down here, apart from the rest.
    if (own != nullptr && own->getParent() == m_root) {
        m_root->removeManager(own);
        own->shutdown();
    }
    m_root->removeAllManagers();
}

// The mark is thread_local, so only the calling thread sees `manager`.
void RunAgent::markManagerThread(BaseManager* manager) { t_ownManager = manager; }

VERSION_T RunAgent::getVersion()
{
    const _HW_VERSION_T* hw = UsbConfiguration::instance()->getHwVersion();
    // Without a hardware version in the config, the version is 0.
    const VERSION_T version = static_cast<VERSION_T>(hw != nullptr ? hw->version : 0);
    CPLOG(7, "get virson in runagent = %d", version);
    return version;
}

BaseManager* RunAgent::getUiMgr() { return ManagerDirectory::getUiMgr(); }

Sptr<EventQueue> RunAgent::getUiQueue()
{
    BaseManager* ui = getUiMgr();
    return ui != nullptr ? ui->getQueue() : Sptr<EventQueue>();
}

DeviceMgr* RunAgent::findDeviceMgr(int index)
{
    TESSOR_ASSERT(index >= 0);
    // The index follows the root's child order; a child that is not a DeviceMgr gives null.
    return dynamic_cast<DeviceMgr*>(m_root->getManager(index));
}

Sptr<EventQueue> RunAgent::findDeviceQueue(int index)
{
    DeviceMgr* manager = findDeviceMgr(index);
    // With no device manager at that index, an empty queue pointer is returned.
    return manager != nullptr ? manager->getQueue() : Sptr<EventQueue>();
}

}  // namespace Tessor::schema
