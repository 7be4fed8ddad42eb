/*
 * Builds the set list of a low-level format. When the chip set keeps index records, it first
 * reserves the index pointer address on the device. It then prepares the sector bitmap's list and
 * has a LowLevelFormatStep build the set list. For a single-plane layout that is not in block
 * mode, it fills the flag table from the page bitmap's blocks. The list is handed to the device
 * only after every step succeeds. Failures for lack of room go through noRoom, which puts the
 * photo-frame allocation ahead of the cause.
 */
#include "usb/task/lFormat/TaskLfCreateSetList.h"

#include <string>

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "usb/cfg/AddressFactory.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/LowLevelFormatStep.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/cmd/SetList.h"
#include "usb/dpf/DpfDevice.h"

namespace Tessor::schema {

namespace {

// The bad-block code alone sends the operator looking for bad blocks: the
// report says first what the photo-frame areas took, then what found no room.
DeviceResult noRoom(UsbDevice* device, const DeviceResult& refused)
{
    const DpfDevice* dpf = device->getDpfDevice();
    // The photo-frame description is added only when a photo-frame part has allocated at least one
    // block; otherwise the refusal is returned as is.
    const DeviceResult told =
        dpf != nullptr && dpf->getAllocatedBlocks() > 0 ? refused.within(dpf->describeAllocation()) : refused;
    CPLOG(3, "%s: %s", device->getName(), told.cause().c_str());
    return told;
}

}  // namespace

TaskLfCreateSetList::TaskLfCreateSetList(TASK_TYPE_T type, const std::string& name) : BaseTask(type, name)
{
    init();
}

int TaskLfCreateSetList::init()
{
    TESSOR_ASSERT(getType() == TASK_CREATE_SET_LIST);
    return 0;
}

int TaskLfCreateSetList::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    init();
    const uint32_t start = SystemInfo::getSystemTick();
    Sptr<usb::SectorBitmap> sectors = device->getSectorBitmap();
    TESSOR_ASSERT(sectors);
    TESSOR_ASSERT(device->getVersion());
    if (usb::ChipSetCapabilities::ofDevice(device).indexRecords) {
        // An empty address means no page was found, and the run fails as TOO_MANY_BAD_BLOCKS
        // before the set list is built.
        Sptr<BaseAddress> index = device->getAddress()->allocateIndexPointerAddr(device);
        if (!index) {
            CPLOG(3, "%s allocate Pointer Table failed", device->getName());
            return taskResult(event, noRoom(device, DeviceResult::failure(
                                                        DeviceCode::TOO_MANY_BAD_BLOCKS,
                                                        "no page from block 2 on may hold the configuration-table index")));
        }
        // The reserved index address is stored on the device before the set list is built.
        device->setPerAllocateCfgIndexPtr(index);
    }
    sectors->setupList();
    usb::LowLevelFormatStep step(device, "CreatList");
    if (const DeviceResult built = step.setupSetList(1); !built.ok()) {
        return taskResult(event, noRoom(device, built));
    }
    Sptr<usb::SetList> list = step.getSetList();
    TESSOR_ASSERT(list);
    const uint32_t elapsed = SystemInfo::getSystemTick() - start;
    CPLOG(7, " TaskLfCreateSetList elasped %d s %d ms", static_cast<int>(elapsed / 1000),
          static_cast<int>(elapsed % 1000));
    Sptr<ConfigInfo> settings = device->getConfigInfo();
    // Missing config info counts as not block mode.
    const bool blockMode = settings && settings->checkBlockMode();
    // The flag table is filled only for a non-block-mode, single-plane device that has a flag
    // bitmap.
    if (!blockMode && device->getCurrentPlaneInfo()->getTotalPlanes() == 1 && device->getFlagBitmap()) {
        if (const DeviceResult filled = device->getFlagBitmap()->update(device); !filled.ok()) {
            CPLOG(3, "%s: the flag table cannot repeat the page bitmap's blocks", device->getName());
            return taskResult(event, filled.within("the flag table cannot repeat the page bitmap's blocks"));
        }
    }
    // The device gets the list only after every step succeeds; on any failure it keeps whatever
    // set list it held.
    device->setSetList(list);
    list->debug();
    return 0;
}

}  // namespace Tessor::schema
