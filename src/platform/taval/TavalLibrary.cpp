// Life cycle of the device library and its window-side calls.
#include <cerrno>
#include <cstring>

#include "platform/taval/Hub.h"
#include "platform/taval/Taval.h"
#include "platform/orrin/PlatformLog.h"

namespace {

// Upper bound for init->deviceCount in initDevices: counts 1 to 64 pass, while 0 or 65 is refused
// with -2.
constexpr int kMaxPorts = 64;

// Put into init->commandEntry by initDevices. It finds the hub through the start record and
// forwards the command kind to it. With no hub or no device record it logs and answers 0.
int commandEntry(DEVICE_INIT_T* init, _USB_DEVICE_T* device, int kind) {
    Tessor::taval::Hub* hub = Tessor::taval::Hub::of(init);
    if (hub == nullptr || device == nullptr) {
        PLATFORM_LOG(3, "command %d without a running library or a device record", kind);
        return 0;
    }
    return hub->command(device, kind);
}

}  // namespace

// Returns 0 when the hub runs, or a negative code for the first check that fails: -1 for a missing
// record or callback, -2 for a port count out of range, -3 when already running, -4 when the ports
// folder cannot be watched.
int initDevices(DEVICE_MGR_T* mgr, DEVICE_INIT_T* init) {
    if (mgr == nullptr || init == nullptr || init->callback == nullptr) {
        PLATFORM_LOG(3, "device layer needs a manager record, a start record and a callback");
        return -1;
    }
    if (init->deviceCount < 1 || init->deviceCount > kMaxPorts) {
        PLATFORM_LOG(3, "device layer cannot serve %d ports", init->deviceCount);
        return -2;
    }
    // A hub stored in mgr->library marks the layer as running, and only destoryDevices clears it,
    // so a second start without a stop is refused.
    if (mgr->library != nullptr) {
        PLATFORM_LOG(3, "device layer runs already");
        return -3;
    }
    PLATFORM_LOG(7, "device layer for %.*s: %d ports, log %.*s", DEVICE_INIT_NAME_SIZE, init->displayName,
          init->deviceCount, DEVICE_INIT_LOG_NAME_SIZE, init->logFileName);
    auto* hub = new Tessor::taval::Hub(init);
    // When watching fails, the hub is deleted before anything points to it, so mgr stays free for
    // another try.
    if (!hub->watchPortsFolder()) {
        delete hub;
        return -4;
    }
    // The command entry and the hub pointer are set before the hub starts.
    init->commandEntry = commandEntry;
    mgr->library = hub;
    hub->start();
    return 0;
}

// Does nothing when no hub is found. Otherwise it stops the hub before deleting it, then clears
// mgr->library so initDevices may run again.
void destoryDevices(DEVICE_MGR_T* mgr) {
    Tessor::taval::Hub* hub = Tessor::taval::Hub::of(mgr);
    if (hub == nullptr) {
        return;
    }
    hub->stop();
    delete hub;
    mgr->library = nullptr;
}

// Device-change messages do not exist here; devices come through the hub.
int deviceRegister(void*) { return 1; }
// Each of these answers 1 and changes nothing.
int deviceUnRegister() { return 1; }
int deviceChanged(void*, DEVICE_MGR_T*, unsigned long, long) { return 1; }
int deviceAdd(DEVICE_MGR_T*, unsigned long) { return 1; }
int deviceDelete(DEVICE_MGR_T*, unsigned long) { return 1; }
int setBindingState(int) { return 1; }

// diskHandle is a DeviceRecord. Returns 1 with the device's SCSI status, or 0 with errno set:
// DEVICE_GONE_ERROR when the record exists but its device is absent, EINVAL for any other bad
// argument. The timeout is only logged.
int scsiPassThroughIn(void* diskHandle, const unsigned char cdb[16], unsigned char* buffer, int length,
                      int timeoutSeconds, int* scsiStatus) {
    auto* record = static_cast<Tessor::taval::DeviceRecord*>(diskHandle);
    if (record == nullptr || !record->device()->present() || cdb == nullptr || buffer == nullptr || length < 0 ||
        scsiStatus == nullptr) {
        PLATFORM_LOG(3, "pass-through to a missing device or without a buffer (timeout %d s)", timeoutSeconds);
        errno = record != nullptr && !record->device()->present() ? DEVICE_GONE_ERROR : EINVAL;
        return 0;
    }
    *scsiStatus = record->device()->vendorCommand(cdb, buffer, length);
    // The hub hears of every command that reached the device.
    record->port().hub().afterOperation(*record);
    return 1;
}
