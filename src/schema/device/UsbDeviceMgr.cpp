/*
 * Starts and stops the device library and the slots it serves. init builds the library's start
 * record from the USB configuration, runs the start steps registered through setStartSteps, makes
 * one UsbDevice slot per port and only then starts the library. Library events arrive on a library
 * thread through _callerReceiveEvent and are handed to their slot as HwEvents. HwEvents on this
 * manager's thread run library commands through commandEntry. m_libraryLock guards the closing and
 * running flags and the count of commands in flight, so destory can stop the slots, wait for
 * running commands and then stop the library.
 */
#include "schema/device/UsbDeviceMgr.h"

#include <cstdio>
#include <string>

#include "platform/orrin/Orrin.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "schema/event/DeviceEvent.h"
#include "schema/event/ManagerDirectory.h"
#include "schema/event/UiEvent.h"
#include "schema/state/StateOperators.h"

namespace Tessor::schema {

namespace {

// The registered start steps with their own mutex, since setStartSteps and init can run on
// different threads.
struct StartSteps {
    Threads::Mutex lock;
    std::vector<UsbDeviceMgr::StartStep> steps;
};

// Never destroyed, as the managers that read it need not be.
StartSteps& startSteps()
{
    // A function-local static is initialised once even when first reached from several threads at
    // the same time.
    static StartSteps* const made = new StartSteps();
    return *made;
}

}  // namespace

// Replaces the whole list with a copy of steps; an init that has already copied the list keeps its
// old copy.
void UsbDeviceMgr::setStartSteps(const std::vector<StartStep>& steps)
{
    StartSteps& start = startSteps();
    Threads::Lock guard(start.lock);
    start.steps = steps;
}

// The name argument is ignored: this manager is always named "UsbMgr".
UsbDeviceMgr::UsbDeviceMgr(BaseManager* parent, const std::string& /*name*/) : DeviceMgr(parent, "UsbMgr") {}

UsbDeviceMgr::~UsbDeviceMgr() { CPLOG(7, "Destorying UsbDeviceMgr....."); }

void UsbDeviceMgr::fillDeviceInit()
{
    UsbConfiguration* config = UsbConfiguration::instance();
    // snprintf cuts a name that is too long to fit the field and always ends it with a terminator.
    std::snprintf(m_deviceInit.displayName, sizeof(m_deviceInit.displayName), "%s", config->getDisplayName().c_str());
    std::snprintf(m_deviceInit.logFileName, sizeof(m_deviceInit.logFileName), "%s.log",
                  config->getLogFilename().c_str());
    m_deviceInit.logLevel = config->getLogLevel();
    // The configured size is multiplied by 1024, so 512 gives a limit of 524288.
    m_deviceInit.logSizeLimit = config->getLogSize() * 1024;
    // Only the factory function serves the configured number of ports; any other function serves
    // exactly one slot.
    m_deviceInit.deviceCount = config->getCurrentFunction() == FUNCTION_FACTORY ? config->getDeviceCount() : 1;
    // The callback is a static function, so the manager travels in context and _callerReceiveEvent
    // recovers it from there.
    m_deviceInit.callback = &UsbDeviceMgr::_callerReceiveEvent;
    m_deviceInit.context = this;
    m_deviceInit.bigBuffer = config->scanIsBigBuffer() ? 1 : 0;
}

int UsbDeviceMgr::init()
{
    fillDeviceInit();
    // This check comes before any start step, so a missing production side fails init without
    // running a step or making a slot.
    if (!StateOperators::isFilled()) {
        m_startFailure = "the production side is not installed: the device states have no operators";
        CPLOG(3, "%s", m_startFailure.c_str());
        return -1;
    }
    // A station whose production side cannot start produces no device: no
    // slot is served and the library is not started.
    std::vector<StartStep> steps;
    {
        StartSteps& start = startSteps();
        Threads::Lock guard(start.lock);
        // The list is copied under the lock, so the steps themselves run without holding it.
        steps = start.steps;
    }
    // Steps run in order and the first failure ends init. Later steps never run, its cause becomes
    // m_startFailure and its code is returned negated.
    for (const StartStep step : steps) {
        if (const DeviceResult started = step(); !started.ok()) {
            m_startFailure = started.cause();
            return started.negated();
        }
    }
    CPLOG(7, "Logic Layer DEVICE_MGR_T %d bytes", DEVICE_MGR_T_SIZE);
    CPLOG(7, "Logic Layer USB_DEVICE_T %d bytes", USB_DEVICE_T_SIZE);
    CPLOG(7, "Logic Layer VOLUME_DEVICE_T %d bytes", VOLUME_DEVICE_T_SIZE);
    CPLOG(7, "Logic Layer DEV_OPERATIONS_T %d bytes", DEV_OPERATIONS_T_SIZE);
    // The slots run before the library starts, so the first plug-in always
    // finds its slot.
    for (int i = 0; i < m_deviceInit.deviceCount; ++i) {
        char name[32];
        // Slots are named by index: "UDISK-0", "UDISK-1" and so on.
        std::snprintf(name, sizeof(name), "UDISK-%d", i);
        UsbDevice* slot = new UsbDevice(this, i, name);
        // Each slot is started before it is added to the manager's children.
        slot->execute();
        addManager(slot);
    }
    const int result = initDevices(&m_deviceMgr, &m_deviceInit);
    if (result != 0) {
        m_startFailure = "the device library did not start (error " + std::to_string(result) + ")";
        CPLOG(3, "Device Layer initialized fail : %d", result);
        // The library's code is moved by LIBRARY_ERROR_BASE, the reverse of the shift receiveEvent
        // applies to error events. A result equal to the base would give 0, so it is turned into
        // -1 and a failed start never returns 0.
        const int failure = result - DeviceCode::LIBRARY_ERROR_BASE;
        return failure != 0 ? failure : -1;
    }
    // Commands only come from this manager's thread, which starts after init.
    Threads::Lock guard(m_libraryLock);
    // Until this flag is set, myProcessHwEvent drops every command.
    m_libraryRunning = true;
    return 0;
}

int UsbDeviceMgr::_callerReceiveEvent(DEVICE_INIT_T* init, DEVICE_EVENT_T* event)
{
    // Runs on a library thread. The event record is freed right after receiveEvent returns, so
    // only the device pointer it carries may outlive this call, never the record itself.
    UsbDeviceMgr* manager = static_cast<UsbDeviceMgr*>(init->context);
    manager->receiveEvent(*event);
    shared_free(event);
    return 0;
}

void UsbDeviceMgr::receiveEvent(const DEVICE_EVENT_T& record)
{
    // An event without a device can't reach a slot: only the layer-ready event is passed on, as a
    // UI event, and every other such event is dropped.
    if (record.device == nullptr) {
        if (record.kind == HW_EVT_LAYER_READY) {
            Sptr<UiEvent> ready(new UiEvent(UI_SIG_LAYER_READY));
            CPLOG(7, "_callerReceiveEvent send Event.....");
            ManagerDirectory::reportToUi(Sptr<BaseEvent>(ready));
        }
        return;
    }
    CPLOG(7, "received Device Layer Hardware event of '%s': %s", record.device->driveText,
          usbDeviceFindEventName(record.kind));
    // A negative slot index belongs to no slot, so the event is dropped.
    if (record.device->slotIndex < 0) {
        return;
    }
    // The lock is held through slot->receive, so once destory has set m_closing no event can reach
    // a slot being shut down.
    Threads::Lock guard(m_libraryLock);
    if (m_closing) {
        CPLOG(7, "'%s' arrived while the devices shut down: dropped", usbDeviceFindEventName(record.kind));
        return;
    }
    UsbDevice* slot = findSlot(record.device->slotIndex);
    TESSOR_ASSERT(slot != nullptr);
    Sptr<HwEvent> hw(new HwEvent(static_cast<device_event_t>(record.kind)));
    hw->setPrivate(record.device);
    hw->setDevice(slot);
    if (record.kind == HW_EVT_ERROR) {
        CPLOG(4, "Device Layer Error %s(%d) of '%s' is found", usbDeviceGetErrorInfo(record.errorCode),
              record.errorCode, record.device->driveText);
        // The library's error number is shifted by LIBRARY_ERROR_BASE, the same offset init takes
        // back off a failed start.
        hw->setError(DeviceResult::failure(record.errorCode + DeviceCode::LIBRARY_ERROR_BASE,
                                           "the device library reported error " + std::to_string(record.errorCode) +
                                               " (" + usbDeviceGetErrorInfo(record.errorCode) + ")"));
    } else if (record.kind == HW_EVT_CANCEL) {
        hw->setError(DeviceResult::fromCode(record.errorCode, record.errorCode == DeviceCode::EJECT_FAILED
                                                                  ? "the operator ejected the device during its run"
                                                                  : "the operator stopped the device's run"));
    }
    // The library's device index is carried separately from the slot, which is chosen by
    // slotIndex.
    hw->setDevIndex(record.deviceIndex);
    slot->receive(record.device, hw);
}

void UsbDeviceMgr::cancelDevices()
{
    // Children that are not UsbDevice slots come back null from findSlot and are skipped.
    const int count = getManagerCount();
    for (int i = 0; i < count; ++i) {
        UsbDevice* slot = findSlot(i);
        if (slot != nullptr) {
            slot->cancel(DeviceCode::CANCELLED);
        }
    }
}

UsbDevice* UsbDeviceMgr::findSlot(int index)
{
    // Null when the child at that index is not a UsbDevice.
    return dynamic_cast<UsbDevice*>(getManager(index));
}

void UsbDeviceMgr::myProcessEvent(const Sptr<BaseEvent>& event)
{
    TESSOR_ASSERT(event);
    // Only hardware events do work here; any other event is just logged.
    Sptr<HwEvent> hw(event);
    if (hw) {
        myProcessHwEvent(hw);
        return;
    }
    Sptr<DeviceEvent> device(event);
    if (device) {
        CPLOG(7, "'%s' is a device event", event->name());
    } else {
        CPLOG(7, "'%s' is a not device event", event->name());
    }
}

void UsbDeviceMgr::myProcessHwEvent(const Sptr<HwEvent>& event)
{
    CPLOG(7, "HwEvent arrived");
    // An event of type 0 names no command and is not run.
    if (event->getType() == 0) {
        CPLOG(4, "Event '%s' with DeviceIndex of %d is not process", usbDeviceFindEventName(0),
              event->getDevIndex());
        return;
    }
    TESSOR_ASSERT(event->getPrivate() != nullptr);
    {
        Threads::Lock guard(m_libraryLock);
        // A command that comes after destory has cleared m_libraryRunning, or before the library
        // filled in commandEntry, is dropped.
        if (!m_libraryRunning || m_deviceInit.commandEntry == nullptr) {
            CPLOG(4, "Command %d after the device layer stopped: dropped", event->getType());
            return;
        }
        // Counted under the lock, so destory waits for this command before it stops the library.
        ++m_commandsRunning;
    }
    // The command runs without the lock, which the library may need from its own thread in the
    // callback.
    m_deviceInit.commandEntry(&m_deviceInit, static_cast<_USB_DEVICE_T*>(event->getPrivate()), event->getType());
    Threads::Lock guard(m_libraryLock);
    --m_commandsRunning;
    // Wakes a destory that is waiting for the in-flight count to fall to 0.
    m_commandsDone.broadcast();
}

void UsbDeviceMgr::destory()
{
    CPLOG(7, "Destory Device in Logical Layer......");
    {
        Threads::Lock guard(m_libraryLock);
        // Set first, so receiveEvent stops handing events to slots before shutdownChildren stops
        // them.
        m_closing = true;
    }
    shutdownChildren();
    removeAllManagers();
    CPLOG(7, "Destory Device Layer......");
    bool running = false;
    {
        Threads::Lock guard(m_libraryLock);
        running = m_libraryRunning;
        // Cleared before the wait, so no new command can start while running ones finish.
        m_libraryRunning = false;
        while (m_commandsRunning > 0) {
            (void)m_commandsDone.wait(m_libraryLock, -1);  // woken or not, the loop looks at the count again
        }
    }
    // Not under the lock: the library waits for its own thread, which may be
    // in the callback.
    if (running) {
        destoryDevices(&m_deviceMgr);
    }
    CPLOG(7, "Destory Ended!");
}

}  // namespace Tessor::schema
