/*
 * Builds the device's index tables from its block sets during the low format, stores them on the
 * device and chains to DEV_SIG_WRITE_DATA. A device without block sets or tables fails with
 * TOO_MANY_BAD_BLOCKS.
 */
#include "usb/ops/lFormat/UsbOpLfCreateIndexMap.h"

#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/IndexTableSet.h"
#include "usb/cmd/SetList.h"

namespace Tessor::usb {

using namespace schema;

Sptr<BaseState> UsbOpLfCreateIndexMap::process(Sptr<BaseEvent> event)
{
    if (!takes(event)) {
        return noState;
    }
    runTasks(event);
    UsbDevice* device = hasUsbDevice(event);
    Sptr<SetList> list = device->getSetList();
    // A null set list is treated the same as a list that yields no tables.
    Sptr<IndexTableSet> tables = list ? list->createIndexTableSet() : Sptr<IndexTableSet>();
    if (!tables) {
        // One device without block sets or their tables must not end the station.
        CPLOG(3, "No index tables on device %s from its block sets", device->getName());
        event->setError(
            DeviceResult::failure(DeviceCode::TOO_MANY_BAD_BLOCKS, "the device has no block sets to hold index tables"));
        updateToTotalProcess(event);
        // Progress is updated on this failure path too, before leaving for the error state.
        return errorState(event);
    }
    device->setIndexTableSet(tables);
    updateToTotalProcess(event);
    return chain(event, DEV_SIG_WRITE_DATA);
}

}  // namespace Tessor::usb
