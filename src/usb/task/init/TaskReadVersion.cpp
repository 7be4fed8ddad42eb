#include "usb/task/init/TaskReadVersion.h"

#include <cstring>

#include "core/PrintableText.h"
#include "platform/orrin/Orrin.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/sysarea/SystemArea.h"
#include "usb/task/init/CfgTableAccess.h"

namespace Tessor::schema {

namespace {

// The operator is told which controller came and which one the station is
// set up for, so a device plugged into the wrong station is not taken for a
// broken one. A version no controller has is only taken as the 6706's: the
// device is then named by what it answered, not as a 6706.
std::string mismatchOf(const VersionInfo& answer, int chipSet)
{
    const int version = answer.getVersionNumber();
    const usb::ChipSetCapabilities* device = usb::ChipSetCapabilities::ofFirmware(version);
    const usb::ChipSetCapabilities* station = usb::ChipSetCapabilities::ofChipSet(chipSet);
    const std::string came =
        answer.isVersionKnown()
            ? std::string("the device is a ") + (device != nullptr ? device->name : "?") + " (firmware " +
                  std::to_string(version) + ")"
            : "the device answered the version '" + printableText(answer.getVersionText()) +
                  "', which names no controller (taken as a 6706's, firmware 240),";
    return came + " and the station's ChipSet is " + (station != nullptr ? station->name : "?");
}

}  // namespace

TaskReadVersion::TaskReadVersion(TASK_TYPE_T type, const std::string& name) : BaseTask(type, name) { init(); }

int TaskReadVersion::init()
{
    TESSOR_ASSERT(getType() == TASK_READ_VERSION);
    return 0;
}

int TaskReadVersion::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    UsbConfiguration* config = UsbConfiguration::instance();
    shared_delay(config->isDpfSupport() ? 2000 : 1000);
    const unsigned char* block = device->readVersionInfo();
    if (block == nullptr || !device->getVersion()) {
        CPLOG(3, "Read Version Info Command failed on %s", device->getName());
        return taskResult(event, device->failed(DeviceCode::READ_VERSION_FAILED, "reading the firmware version"));
    }
    const int version = device->getVersion()->getVersionNumber();
    const usb::ChipSetCapabilities* firmware = usb::ChipSetCapabilities::ofFirmware(version);
    if (firmware == nullptr) {
        CPLOG(3, "device detected is unsupportted version : %d", version);
        return taskResult(event, DeviceResult::failure(DeviceCode::UNSUPPORTED_FIRMWARE,
                                                       "the device answered firmware version " +
                                                           std::to_string(version) + ", which no controller has"));
    }
    const int chipSet = config->getChipSet();
    if (static_cast<int>(firmware->variant) != chipSet) {
        CPLOG(3, "device detected is not compatible with the software configed : device is WM%d and config is WM%d",
              version, chipSet);
        return taskResult(event, DeviceResult::failure(DeviceCode::WRONG_CONTROLLER,
                                                       mismatchOf(*device->getVersion(), chipSet)));
    }
    const bool hasTable = device->getVersion()->checkCfgTable();
    if (config->getCurrentFunction() != FUNCTION_FACTORY) {
        if (!hasTable) {
            CPLOG(3,
                  "Can not read disk info eg.Config Table of %s when user it to rebuild udisk. Maybe it is not "
                  "producted in factory",
                  device->getName());
            return taskResult(event,
                              DeviceResult::failure(DeviceCode::NO_CFG_TABLE, "the device carries no configuration table"));
        }
        if (!usb::adoptCfgTable(device, block)) {
            CPLOG(3, "The Config Table of %s cannot be read: nothing of it is used", device->getName());
            return taskResult(event,
                              DeviceResult::failure(DeviceCode::NO_CFG_TABLE, "its configuration table cannot be read"));
        }
        // A device whose factory or user run ended early, or whose system
        // area was damaged, holds a table and not all the controller reads
        // at start as a run writes it: it is produced again in the factory,
        // not taken as it is, and nothing is written to it.
        const Sptr<usb::SystemArea> area = usb::SystemArea::read(device, *device->getCfgTable());
        device->setSystemArea(area);
        if (!area->fault().empty()) {
            return taskResult(event, usb::SystemArea::refusal(device, area->fault()));
        }
        if (config->getCurrentFunction() == FUNCTION_LOGIN) {
            CPLOG(7, "App configed as Kelvo Tools");
            if (!usb::findHiddenLun(device)) {
                CPLOG(4, "No Hid Lun is found for Kelvo Application!");
                return taskResult(event, DeviceResult::failure(DeviceCode::NO_HIDDEN_LUN,
                                                               "no unit of 0.." +
                                                                   std::to_string(usb::LOGIN_LUN_COUNT - 1) +
                                                                   " is hidden or protected"));
            }
        }
        return 1;
    }
    // A table that cannot be read is one the factory run writes anew.
    if (hasTable && usb::adoptCfgTable(device, block)) {
        return 1;
    }
    shared_delay(1000);
    return 0;
}

}  // namespace Tessor::schema
