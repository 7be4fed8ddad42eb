/*
 * The UI manager's default handling of a station. On construction it makes a store of the
 * installed kind, loads the station's settings and keeps their serial counter, so later settings
 * draw on that one counter. Device reports arrive in myProcessEvent. It answers an error report
 * with an eject, a ready device with a start carrying the settings from runSettings, a built
 * device with an eject and an unplugged one with a release. In the login function a successful
 * build also ends the process with status 1 through the run agent.
 */
#include "schema/ui/UiInterfaceMgr.h"

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/BaseDevice.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/PartInfo.h"
#include "schema/ui/RunAgent.h"
#include "schema/ui/SettingsStore.h"

namespace Tessor::schema {

namespace {
constexpr int LOGIN_DONE_STATUS = 1;
}  // namespace

UiInterfaceMgr::UiInterfaceMgr(BaseManager* parent) : BaseManager(parent, "UiMgr")
{
    CPLOG(7, "UiInterfaceMgr ");
    m_store = SettingsStore::make();
    m_configInfo = m_store->load();
    // Kept apart from m_configInfo so that setConfigInfo can give this same counter to any
    // settings that replace the loaded ones.
    m_serialNumbers = m_configInfo->getSerialNumbers();
}

UiInterfaceMgr::~UiInterfaceMgr() = default;

void UiInterfaceMgr::setConfigInfo(const Sptr<ConfigInfo>& info)
{
    TESSOR_ASSERT(info);
    info->setSerialNumbers(m_serialNumbers);
    m_configInfo = info;
}

std::string UiInterfaceMgr::updateConfig()
{
    return m_store->save(m_configInfo);
}

std::string UiInterfaceMgr::settingsRefusal() const { return m_store->refusal(); }

int UiInterfaceMgr::getPortLimit() const
{
    // A fixed count from the USB configuration; a front end may override this virtual with its own
    // limit.
    return UsbConfiguration::MAX_DEVICE_COUNT;
}

// Does nothing but mark this thread as a manager's with the run agent, then returns.
void UiInterfaceMgr::myMainLoop(void* /*arg*/) { RunAgent::markManagerThread(this); }

void UiInterfaceMgr::replyDeviceEvent(const Sptr<UiEvent>& event, UiSignalType signal)
{
    TESSOR_ASSERT(event && event->getDevice() != nullptr);
    // The reply reuses the device's event, so its old error code is cleared first and the request
    // carries none.
    event->clearError();
    event->setType(signal);
    event->getDevice()->reportEvent(Sptr<BaseEvent>(event));
}

void UiInterfaceMgr::myProcessEvent(const Sptr<BaseEvent>& event)
{
    TESSOR_ASSERT(event);
    Sptr<UiEvent> report(event);
    TESSOR_ASSERT(report);
    // What the report says is read before any reply hands it to the device.
    const UiSignalType signal = report->getType();
    const int code = report->getErrorCode();
    BaseDevice* device = report->getDevice();
    if (device == nullptr) {
        CPLOG(7, "get a event %d without device associated it", signal);
        return;
    }
    const char* name = device->getName();
    // Any nonzero code, whatever the signal, is answered with an eject first, and the switch below
    // still handles the signal.
    if (code != 0) {
        CPLOG(3, "Some error found in product process, so exit it");
        CPLOG(7, "%s get event %s with Error Code %d(0x%x)", name, report->name(), code, code);
        // An eject that failed is not answered with another eject.
        if (code == DeviceCode::EJECT_FAILED) {
            CPLOG(4, "%s could not be ejected: left to the operator", name);
        } else {
            // A new event is sent rather than the report, because the report is still read by the
            // switch below and may itself be handed back to the device there.
            Sptr<UiEvent> eject(new UiEvent(UI_SIG_EJECT));
            eject->setTarget(*report);
            replyDeviceEvent(eject, UI_SIG_EJECT);
        }
    }
    switch (signal) {
    case UI_SIG_START:
        CPLOG(7, "Start producing ....");
        break;
    case UI_SIG_CANCEL:
        CPLOG(7, "Cancel producing");
        break;
    case UI_SIG_EJECT:
        CPLOG(7, "eject u disk");
        break;
    case UI_SIG_STATUS:
        CPLOG(7, "%s report Status %d(0x%x)", name, code, code);
        break;
    case UI_SIG_PROGRESS: {
        Sptr<ProgressInfo> progress = report->getProgressInfo();
        if (progress) {
            // A total of 0 shows 0% instead of dividing by zero; for example, 30 of 120 shows 25%.
            const int total = progress->getTotalProgress();
            CPLOG(7, "%s is execute %s operator in %s state has report progress info : %d%%(%d/%d)", name,
                  progress->getOperatorName().c_str(), progress->getStateName().c_str(),
                  total != 0 ? progress->getCurrentProgress() * 100 / total : 0, progress->getCurrentProgress(),
                  total);
        }
        break;
    }
    case UI_SIG_FOUND:
        CPLOG(7, "%s has been found", name);
        break;
    case UI_SIG_READY:
        CPLOG(7, "%s has been ready, so begin to producting", name);
        // The ready report itself goes back to the device as the start request, carrying the
        // settings that runSettings picks.
        report->setConfigInfo(runSettings(report));
        replyDeviceEvent(report, UI_SIG_START);
        break;
    case UI_SIG_BUILD_OK:
        // Only in the login function does the process get asked to end, and the eject below is
        // still sent.
        if (UsbConfiguration::instance()->getCurrentFunction() == FUNCTION_LOGIN) {
            endLogin();
        }
        CPLOG(7, "%s has Build OK, so begin to eject the disk", name);
        replyDeviceEvent(report, UI_SIG_EJECT);
        break;
    case UI_SIG_PLUGGED_OFF:
        CPLOG(7, "%s has been plugoff, so release resource in UI layer for it", name);
        replyDeviceEvent(report, UI_SIG_RELEASED);
        break;
    default:
        break;
    }
}

Sptr<ConfigInfo> UiInterfaceMgr::runSettings(const Sptr<UiEvent>& ready)
{
    // Outside the user function, each device starts with a new ConfigInfo made from the station's
    // settings.
    if (UsbConfiguration::instance()->getCurrentFunction() != FUNCTION_USER) {
        return Sptr<ConfigInfo>(new ConfigInfo(m_configInfo));
    }
    // In the user function the device's own settings are used. Only the first part's volume label
    // is taken from the station's first part, if it has one, and the station's serial counter
    // replaces theirs.
    Sptr<ConfigInfo> carried = ready->getConfigInfo();
    TESSOR_ASSERT(carried);
    Sptr<PartInfo> first = carried->getPartInfo(0);
    TESSOR_ASSERT(first);
    Sptr<PartInfo> station = m_configInfo->getPartInfo(0);
    if (station) {
        first->setVolumeLabel(station->getVolumeLabel());
    }
    carried->setSerialNumbers(m_serialNumbers);
    return carried;
}

void UiInterfaceMgr::endLogin()
{
    CPLOG(7, "Kelvo has executed OK, so begin to exit!");
    RunAgent::instance()->requestEnd(LOGIN_DONE_STATUS);
}

}  // namespace Tessor::schema
