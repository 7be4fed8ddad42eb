/*
 * Prints each device report as one line on standard output: the device's name, the signal's name
 * and a channel text chosen by the report's type. Every event then goes on to the base manager's
 * handling. channelText records, per port index, the tick at which a device became ready, so a
 * later build-ok line can show the time since. The file also refits the base run settings to the
 * ready device through StartSettings, and in a factory run warns when an encrypted first
 * partition's copy folder will not be copied.
 */
#include "app/ConsoleUiMgr.h"

#include <cstdio>
#include <optional>

#include "core/CodePage.h"
#include "core/PrintableText.h"
#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/PartInfo.h"
#include "schema/device/UsbDevice.h"
#include "schema/event/UiEvent.h"
#include "usb/profile/FlashInfo.h"
#include "usb/station/DeviceTexts.h"
#include "usb/station/StartSettings.h"

using namespace Tessor::schema;
using namespace Tessor::usb;

namespace {

// Looks a name up by the signal's numeric value in the twelve-entry table; a value below zero or
// past the table gives "UNKNOWN".
const char* signalName(UiSignalType signal)
{
    static const char* const names[] = {
        "NONE",   "LAYER_READY", "START", "CANCEL",   "EJECT",      "RELEASED",
        "STATUS", "PROGRESS",    "FOUND", "READY",    "BUILD_OK",   "PLUGGED_OFF",
    };
    const int index = static_cast<int>(signal);
    return index >= 0 && index < static_cast<int>(sizeof(names) / sizeof(names[0])) ? names[index] : "UNKNOWN";
}

}  // namespace

ConsoleUiMgr::ConsoleUiMgr(BaseManager* parent) : UiInterfaceMgr(parent) {}

std::string ConsoleUiMgr::channelText(const Sptr<UiEvent>& report)
{
    UsbDevice* device = dynamic_cast<UsbDevice*>(report->getDevice());
    const std::string& name = report->getDriveText();
    // A report whose device is not a UsbDevice counts as port 0, so it shares port 0's ready tick.
    const int index = device != nullptr ? device->getIndex() : 0;
    switch (report->getType()) {
    case UI_SIG_FOUND:
        return newDeviceLine(name, index, englishText);
    case UI_SIG_READY: {
        // Overwritten on each ready, so a build's time counts from that port's latest ready.
        m_readyTick[index] = SystemInfo::getSystemTick();
        Sptr<Tessor::usb::FlashInfo> flash = device != nullptr ? device->getFlashInfo() : Sptr<Tessor::usb::FlashInfo>();
        Sptr<VersionInfo> version = device != nullptr ? device->getVersion() : Sptr<VersionInfo>();
        // Unformatted when the device has no version info; with no flash info the flash id is left
        // empty.
        const bool formatted = version && version->checkCfgTable();
        return readyLine(name, flash ? flash->getFlashId() : std::string(), formatted, std::string(), englishText);
    }
    case UI_SIG_STATUS:
        return statusLine(report->getErrorCode(), englishText, report->getErrorCause());
    case UI_SIG_CANCEL:
        return cancelledLine(englishText);
    case UI_SIG_BUILD_OK: {
        Sptr<ConfigInfo> used = device != nullptr ? device->getConfigInfo() : Sptr<ConfigInfo>();
        const auto ready = m_readyTick.find(index);
        // The difference is taken modulo 2^32, so a tick that wrapped still gives the gap: ready
        // 4294967000, now 200 gives 496. A port with no recorded ready shows 0.
        const uint32_t elapsed = ready != m_readyTick.end() ? SystemInfo::getSystemTick() - ready->second : 0;
        return buildOkLine(used ? used->getRealCapacity() : 0, used ? used->getConfigCapacity() : 0, elapsed,
                           device != nullptr ? device->getProScanMode() : 0, englishText);
    }
    case UI_SIG_PROGRESS: {
        Sptr<ProgressInfo> progress = report->getProgressInfo();
        // Shows "state operator current/total", or nothing when the report carries no progress
        // info.
        return progress ? formatText("%s %s %d/%d", progress->getStateName().c_str(),
                                     progress->getOperatorName().c_str(), progress->getCurrentProgress(),
                                     progress->getTotalProgress())
                        : std::string();
    }
    default:
        return std::string();
    }
}

void ConsoleUiMgr::tellSettingsLeftOut() const
{
    // A user run takes the device's own units and a login run formats none.
    const UsbConfiguration* config = UsbConfiguration::instance();
    // Only a factory run can leave a copy folder out.
    if (config->getCurrentFunction() != FUNCTION_FACTORY) {
        return;
    }
    const Sptr<PartInfo> first = getConfigInfo()->getPartInfo(0);
    // A CD-ROM's path names its image, which the hidden unit's build asks for.
    if (!first || !first->getIsEncrypted() || first->getDiskType() == DISK_CDROM || first->getCopyPath().empty()) {
        return;
    }
    // Reached only for an encrypted first partition that is not a CD-ROM and has a copy path.
    const std::string told = config->getUserFileName() + ": CopyPath0=" + first->getCopyPath() +
                             " is not copied: the first partition is encrypted, so it becomes the login unit and a "
                             "hidden unit that is written empty";
    // Made one printable line, then converted to the terminal's encoding.
    std::fprintf(stderr, "%s\n", Tessor::CodePage::toTerminal(Tessor::printableLine(told)).c_str());
    // Whatever the level, as the configuration's notices; without a log
    // file the log is standard error, which has it already.
    if (!getLogFileName().empty()) {
        // Forced so it is logged at any level.
        cpLogForced(LOG_WARN, __FILE__, __LINE__, "%s", told.c_str());
    }
}

Sptr<ConfigInfo> ConsoleUiMgr::runSettings(const Sptr<UiEvent>& ready)
{
    // The base settings come first and are then fitted to the device, which must be a UsbDevice.
    const Sptr<ConfigInfo> asked = UiInterfaceMgr::runSettings(ready);
    const UsbDevice* device = dynamic_cast<const UsbDevice*>(ready->getDevice());
    TESSOR_ASSERT(device != nullptr);
    return StartSettings::of(*asked, *device, serialNumbers()).settings();
}

void ConsoleUiMgr::myProcessEvent(const Sptr<BaseEvent>& event)
{
    // A line is printed only when the event yields a UiEvent; either way the event still reaches
    // the base handling.
    Sptr<UiEvent> report(event);
    if (report) {
        const BaseDevice* device = report->getDevice();
        const std::string text = channelText(report);
        const std::string line = formatText("%s %s%s%s", device ? device->getName() : "-",
                                            signalName(report->getType()), text.empty() ? "" : ": ", text.c_str());
        // One line whatever a cause holds, so a reader taking one line per
        // report gets the whole of each.
        std::printf("%s\n", Tessor::printableLine(line).c_str());
        // Flushed so each line shows at once, even when output goes to a pipe.
        std::fflush(stdout);
    }
    UiInterfaceMgr::myProcessEvent(event);
}
