#include "shell/MavikDevice.h"

#include <functional>

#include "core/Sector.h"
#include "page/base/MavikChan.h"
#include "page/base/PageConfig.h"
#include "page/base/PageSetting.h"
#include "platform/mfc/GuiThread.h"
#include "platform/mfc/MessageBox.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "shell/MavikApp.h"
#include "shell/MavikUiMgr.h"
#include "shell/UiStateTable.h"
#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CfgTable.h"
#include "usb/profile/FlashInfo.h"
#include "usb/station/DeviceTexts.h"
#include "usb/station/DeviceSectors.h"
#include "usb/station/StartSettings.h"
#include "utils/AnsiText.h"
#include "utils/MavikLang.h"

namespace Tessor::shell {

using namespace schema;
using namespace usb;
using enum usb::UiState;
using enum usb::UserAction;
using utils::MavikLang;

namespace {

// A build configured for this few sectors or less configured no capacity.
constexpr int MIN_CONFIGURED_SECTORS = 16;
// Controls of the production page that show the ready device's identity.
constexpr int FLASH_TYPE_EDIT = 1148;
constexpr int PARTITIONS_EDIT = 1047;

std::string look(const char* key) { return utils::toAnsi(MavikLang::text(key)); }

bool factoryMode() { return UsbConfiguration::instance()->getCurrentFunction() == FUNCTION_FACTORY; }

// Runs `work` on the channel on the GUI thread, while the channel lives:
// its page and controls are named there only.
void onChannel(page::MavikChan* channel, std::function<void(page::MavikChan&)> work)
{
    if (channel == nullptr) {
        return;
    }
    mfc::runOnGui([channel, alive = channel->lifetime(), work = std::move(work)] {
        if (!alive.expired()) {
            work(*channel);
        }
    });
}

// Runs `work` on the channel's page on the GUI thread, while it lives.
void onPage(page::MavikChan* channel, std::function<void(page::PageConfig&)> work)
{
    onChannel(channel, [work = std::move(work)](page::MavikChan& shown) {
        if (shown.page != nullptr) {
            work(*shown.page);
        }
    });
}

// Runs `work` on the channel's progress control on the GUI thread, while it
// lives.
void onProgressControl(page::MavikChan* channel, std::function<void(page::UProgressInfoCtrl&)> work)
{
    onChannel(channel, [work = std::move(work)](page::MavikChan& shown) {
        if (shown.progress) {
            work(*shown.progress);
        }
    });
}

// Shows `text` in control `id` of the channel's page.
void showOnPage(page::MavikChan* channel, int id, const QString& text)
{
    onPage(channel, [id, text](page::PageConfig& page) { page.SetDlgItemText(id, text); });
}

// " n(MB)": what the device's last build configured (or, configured for
// nothing, found) of its flash; empty without a table or build information.
std::string builtCapacity(UsbDevice& device)
{
    Sptr<usb::CfgTable> table = device.getCfgTable();
    Sptr<usb::BuildInfo> build = table ? table->getBuildInfo() : Sptr<usb::BuildInfo>();
    if (!build) {
        return std::string();
    }
    const int configured = static_cast<int>(build->getConfigCapacity());
    const int sectors = configured > MIN_CONFIGURED_SECTORS ? configured : static_cast<int>(build->getRealCapacity());
    return formatText(" %d(MB)", sectors / SECTORS_PER_MB);
}

}  // namespace

MavikDevice::MavikDevice(const Sptr<ConfigInfo>& settings)
    : m_runSettings(settings), m_serialNumbers(settings->getSerialNumbers())
{
}

Sptr<ConfigInfo> MavikDevice::getRunSettings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runSettings;
}

void MavikDevice::setRunSettings(const Sptr<ConfigInfo>& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runSettings = settings;
}

std::string MavikDevice::getStatusText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statusText;
}

QString MavikDevice::getPartNumber() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_partNumber;
}

std::string MavikDevice::deviceName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_driveText;
}

int MavikDevice::deviceIndex() const
{
    UsbDevice* device = getDevice();
    return device != nullptr ? device->getIndex() : 0;
}

void MavikDevice::setState(int state, const Sptr<UiEvent>& event)
{
    m_state.store(state);
    if (event && event->getGeneration() != 0) {
        m_generation.store(event->getGeneration());
    }
    if (event && event->getDevice() != nullptr) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_driveText = event->getDriveText();
    }
    if (getDevice() == nullptr && event && event->getDevice() != nullptr) {
        m_device.store(dynamic_cast<UsbDevice*>(event->getDevice()));
    }
    showState();
}

void MavikDevice::showState()
{
    const int state = getState();
    // The name is read from the device only where the button shows it: a
    // device going away leaves its record while the port shows its number.
    const bool named = state != UI_NO_DISK && state != UI_FOUND && state != UI_UNPLUGGED;
    const ButtonView view = buttonView(state, getDevice() != nullptr, named ? deviceName() : std::string(),
                                       deviceIndex(), look);
    const QString text = utils::fromAnsi(view.text);
    const bool enabled = view.enabled;
    onChannel(channel, [text, enabled](page::MavikChan& shown) {
        page::PageConfig* page = shown.page;
        if (page == nullptr) {
            return;
        }
        if (shown.labelId != -1) {
            page->SetDlgItemText(shown.labelId, text);
            if (page->isEnabled()) {
                page->EnableDlgItem(shown.labelId, enabled);
            }
        }
        page->onDeviceStateShown();
    });
}

void MavikDevice::onUserAction(int action)
{
    const std::optional<UiTransition> step = uiTransition(getState(), action);
    if (!step) {
        return;
    }
    if (step->request == UI_SIG_EJECT) {
        eject();
        return;
    }
    setState(step->next, Sptr<UiEvent>());
    sendToDevice(step->request, Sptr<UiEvent>());
}

void MavikDevice::eject()
{
    const int state = getState();
    // A start asked and not ended (a stop asked too, maybe): the device
    // goes on until its run ends, which the port shows before it leaves.
    if (isBusy() && (state == UI_PRODUCING || state == UI_STOPPED)) {
        setState(UI_EJECT_AFTER_RUN, Sptr<UiEvent>());
        writeStatusLine(ejectAfterRunLine(deviceName(), look));
    } else {
        // The device may report it left before the request returns: that
        // report comes after this state.
        setState(UI_EJECTING, Sptr<UiEvent>());
    }
    sendToDevice(UI_SIG_EJECT, Sptr<UiEvent>());
}

bool MavikDevice::endRun(int next, const Sptr<UiEvent>& event)
{
    const bool ejecting = getState() == UI_EJECT_AFTER_RUN;
    setState(ejecting ? UI_EJECT_AFTER_RUN : next, event);
    return ejecting;
}

void MavikDevice::ejectAtRunEnd(bool ejecting)
{
    // The eject asked during the run is asked again: a step that did not
    // take it has let it go.
    if (ejecting) {
        m_ejectAskedAgain.store(true);
        sendToDevice(UI_SIG_EJECT, Sptr<UiEvent>());
    }
}

void MavikDevice::sendToDevice(int request, const Sptr<UiEvent>& given)
{
    UsbDevice* device = getDevice();
    if (device == nullptr) {
        CPLOG(3, "Request %d for a port without device is not sent", request);
        return;
    }
    Sptr<UiEvent> event = given;
    if (!event) {
        event = Sptr<UiEvent>(new UiEvent());
        event->setDevice(device);
        event->setGeneration(m_generation.load());
        event->clearError();
    }
    if (request == UI_SIG_START) {
        const StartSettings start = StartSettings::of(*getRunSettings(), *device, m_serialNumbers);
        if (const DeviceResult& refused = start.result(); !refused.ok()) {
            // The operator mends these at the station, so nothing is sent.
            if (refused.code() == DeviceCode::NO_FLASH_INFO) {
                // The index goes in where the text of either language holds it.
                mfc::AfxMessageBox(MavikLang::text("Device Index %d Capacity is 0, check it")
                                       .replace("%d", QString::number(device->getIndex())));
                return;
            }
            mfc::AfxMessageBox(utils::fromAnsi(formatText(
                "%s(%d)%s,%s!", look("Channel").c_str(), device->getIndex() + 1,
                look("the ISO file loaded has oversteped the capacity of the Flash").c_str(),
                look("please reload the ISO file").c_str())));
            setState(UI_READY, Sptr<UiEvent>());
            return;
        }
        event->setConfigInfo(start.settings());
        m_startTick.store(SystemInfo::getSystemTick());
        m_busy.store(1);
    }
    event->setType(static_cast<UiSignalType>(request));
    device->reportEvent(Sptr<BaseEvent>(event));
}

void MavikDevice::btnRightClick()
{
    const int state = getState();
    if (state != UI_READY && state != UI_PRODUCING && state != UI_STOPPED && state != UI_FAILED) {
        return;
    }
    const QString text = MavikLang::text("Eject this device");
    if (mfc::AfxMessageBox(text, mfc::MB_YESNO | mfc::MB_ICONEXCLAMATION, text) == mfc::IDYES) {
        eject();
    }
}

void MavikDevice::setStatusText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statusText = text;
}

void MavikDevice::writeStatusLine(const std::string& text, const std::string& shortenable)
{
    // What each port said, in the station's log as in the window.
    CPLOG(7, "Port %d line: %s", deviceIndex() + 1, text.c_str());
    setStatusText(text);
    onProgressControl(channel, [shown = utils::fromAnsi(text), piece = utils::fromAnsi(shortenable)](
                                   page::UProgressInfoCtrl& progress) { progress.setStateText(shown, piece); });
}

void MavikDevice::onNewDevice(const Sptr<UiEvent>& event)
{
    setState(UI_FOUND, event);
    writeStatusLine(newDeviceLine(deviceName(), deviceIndex(), look));
}

void MavikDevice::onReady(const Sptr<UiEvent>& event)
{
    MavikApp* app = MavikApp::instance();
    const bool factory = factoryMode();
    const bool autoStart = factory && app->config->checkAutoStart();
    std::string first;
    if (!factory) {
        // The device's settings become the pages' settings on the GUI thread,
        // while the channel lives (the page may be detached); queued before
        // the ready state, so whoever sees the device ready (the wizard's
        // Next) sees its settings, password included.
        onChannel(channel, [carried = event->getConfigInfo(), ui = app->uiMgr, holder = app->config](page::MavikChan&) {
            if (carried) {
                holder->setConfigInfo(carried);
            }
            if (page::PageSetting* page = ui->getPage()) {
                page->reloadScanConfig();
            }
        });
    }
    setState(UI_READY, event);
    UsbDevice* device = getDevice();
    if (device == nullptr) {
        return;
    }
    if (autoStart) {
        onUserAction(ACTION_CLICK);
        onProgressControl(channel, [](page::UProgressInfoCtrl& progress) {
            progress.setEmptyBar(false);
            progress.setFullBar(false);
        });
        m_startTick.store(SystemInfo::getSystemTick());
        setStatusText(formatText("'%s' %s", deviceName().c_str(), look("begin the product process automatically").c_str()));
    } else {
        Sptr<VersionInfo> version = device->getVersion();
        const bool formatted = factory && version && version->checkCfgTable();
        first = look(formatted ? "has been formatted" : "do not format");
        Sptr<usb::FlashInfo> flash = device->getFlashInfo();
        if (!flash) {
            return;
        }
        setStatusText(readyLine(deviceName(), flash->getFlashId(), formatted,
                                formatted ? builtCapacity(*device) : std::string(), look));
        onProgressControl(channel, [](page::UProgressInfoCtrl& progress) { progress.setEmptyBar(true); });
    }
    if (!factory) {
        writeStatusLine(formatText("'%s' %s,%s", deviceName().c_str(), first.c_str(),
                                   look("press next to continue!").c_str()));
    } else {
        onProgressControl(channel, [shown = utils::fromAnsi(getStatusText())](page::UProgressInfoCtrl& progress) {
            progress.setStateText(shown);
        });
    }
    showIdentity(*device);
}

void MavikDevice::showIdentity(UsbDevice& device)
{
    Sptr<usb::FlashInfo> flash = device.getFlashInfo();
    if (flash && ConfigInfo::getFlashModel().empty()) {
        const QString partNumber = utils::fromAnsi(flash->getChipInfo()->PartNumber);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_partNumber = partNumber;
        }
        showOnPage(channel, FLASH_TYPE_EDIT, partNumber);
        // The flash-chip table page preselects the current part.
        onPage(channel, [partNumber](page::PageConfig& page) {
            if (page.uiMgr != nullptr) {
                page.uiMgr->setCurrentPartNumber(partNumber);
            }
        });
    }
    Sptr<DiskInfo> disk = device.getDiskInfo();
    if (!disk) {
        return;
    }
    m_readyCount.fetch_add(1);
    m_capacityMb.store(disk->getTotalSectors() / SECTORS_PER_MB);
    const int totalMb = deviceSectors(device).value_or(0) / SECTORS_PER_MB;
    Sptr<ConfigInfo> settings = getRunSettings();
    showOnPage(channel, PARTITIONS_EDIT, utils::fromAnsi(partitionText(*settings, totalMb, look)));
}

void MavikDevice::onProgress(const Sptr<UiEvent>& event)
{
    Sptr<ProgressInfo> report = event->getProgressInfo();
    if (channel == nullptr || channel->progressId == -1 || getState() == UI_UNPLUGGED || !report) {
        return;
    }
    // The bar goes on; the line keeps saying the device leaves at the end.
    const QString ejecting = getState() == UI_EJECT_AFTER_RUN
                                 ? utils::fromAnsi(ejectAfterRunLine(deviceName(), look))
                                 : QString();
    onProgressControl(channel, [report, ejecting](page::UProgressInfoCtrl& progress) {
        progress.setProgressInfo(report);
        if (!ejecting.isEmpty()) {
            progress.setStateText(ejecting);
        }
    });
}

void MavikDevice::onStatus(const Sptr<UiEvent>& event)
{
    const int code = event->getErrorCode();
    // The eject asked again at the run's end was refused: the port says so
    // and leaves the device to the operator.
    const bool refused = code == DeviceCode::EJECT_FAILED && m_ejectAskedAgain.exchange(false);
    const bool ejecting = !refused && endRun(code == DeviceCode::CANCELLED ? UI_STOPPED : UI_FAILED, event);
    if (refused) {
        setState(UI_FAILED, event);
    }
    onProgressControl(channel, [](page::UProgressInfoCtrl& progress) { progress.setFullBar(true); });
    m_busy.store(0);
    if (ejecting && (code == DeviceCode::EJECT_FAILED || code == DeviceCode::CANCELLED)) {
        // The operator's own eject, or stop, ended the run: no failure.
        writeStatusLine(stoppedToEjectLine(deviceName(), look));
    } else {
        // The cause gives way on a line too short for it; the build
        // information shows the line whole.
        writeStatusLine(statusLine(code, look, event->getErrorCause()), event->getErrorCause());
    }
    ejectAtRunEnd(ejecting);
}

void MavikDevice::onBuildOk(const Sptr<UiEvent>& event)
{
    const bool ejecting = endRun(factoryMode() ? UI_BUILT : UI_READY, event);
    const uint32_t end = SystemInfo::getSystemTick();
    m_endTick.store(end);
    m_elapsed.store(end - m_startTick.load());
    UsbDevice* device = getDevice();
    int real = 0;
    int configured = 0;
    int mode = 0;
    if (device != nullptr) {
        Sptr<ConfigInfo> used = device->getConfigInfo();
        if (used) {
            real = used->getRealCapacity();
            configured = used->getConfigCapacity();
        }
        mode = device->getProScanMode();
    }
    onProgressControl(channel, [](page::UProgressInfoCtrl& progress) { progress.setFullBar(true); });
    writeStatusLine(buildOkLine(real, configured, m_elapsed.load(), mode, look));
    m_busy.store(0);
    ejectAtRunEnd(ejecting);
}

void MavikDevice::onPlugOff(const Sptr<UiEvent>& event)
{
    setState(UI_UNPLUGGED, event);
    sendToDevice(UI_SIG_RELEASED, event);
    onProgressControl(channel, [](page::UProgressInfoCtrl& progress) {
        progress.setEmptyBar(true);
        progress.setFullBar(false);
    });
    writeStatusLine(std::string());
    m_busy.store(0);
    m_ejectAskedAgain.store(false);
}

void MavikDevice::onCancelOk(const Sptr<UiEvent>& event)
{
    const bool ejecting = endRun(UI_READY, event);
    writeStatusLine(ejecting ? stoppedToEjectLine(deviceName(), look) : cancelledLine(look));
    ejectAtRunEnd(ejecting);
}

}  // namespace Tessor::shell
