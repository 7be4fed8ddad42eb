/*
 * Binds a production port's slot to the device library's record across plugs and holds the
 * per-device records of a run. On the library's thread, receive gives each plugged device a
 * generation and stamps its events with it. A device plugged while an earlier one is still held
 * gets a queue, and releaseRecord, called from reset, binds it and reports that queue.
 * myProcessEvent drops any event whose generation is no longer the slot's. m_recordLock guards the
 * record and the plugged queue, and m_shownLock guards the records other threads read through
 * shown and replaceShown.
 */
#include "schema/device/UsbDevice.h"

#include <cstring>

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/DeviceRecords.h"
#include "schema/device/Mp3Config.h"
#include "schema/event/DeviceEvent.h"
#include "schema/event/HwEvent.h"
#include "schema/event/ProgressInfo.h"
#include "schema/event/UiEvent.h"
#include "schema/state/BaseState.h"
#include "schema/state/BaseStateMachine.h"
#include "schema/state/DeviceStateType.h"

namespace Tessor::schema {

namespace {

// The operator's stop that the library passes on reaches the device as the
// window's request does.
Sptr<BaseEvent> asDeviceInput(const Sptr<HwEvent>& event)
{
    // Events other than a cancel pass through unchanged. A cancel becomes a window request: an
    // eject when its error code is EJECT_FAILED, otherwise a cancel.
    if (event->getType() != HW_EVT_CANCEL) {
        return Sptr<BaseEvent>(event);
    }
    const bool eject = event->getErrorCode() == DeviceCode::EJECT_FAILED;
    Sptr<UiEvent> request(new UiEvent(eject ? UI_SIG_EJECT : UI_SIG_CANCEL));
    request->setTarget(*event);
    return Sptr<BaseEvent>(request);
}

}  // namespace

UsbDevice::UsbDevice(BaseManager* parent, int slot, const std::string& name) : BaseDevice(parent, slot, name)
{
    int r = reset();
    TESSOR_ASSERT(r == 0);
}

UsbDevice::~UsbDevice() = default;

void UsbDevice::myProcessEvent(const Sptr<BaseEvent>& event)
{
    // Only the generation stamped on the event decides this. An event queued for a device that has
    // since been released reaches the state machine no more.
    if (!isCurrent(*event)) {
        CPLOG(4, "%s: '%s' for a device no longer in the slot: dropped", getName(), event->name());
        return;
    }
    getBaseStateMachine()->process(event);
}

bool UsbDevice::isCurrent(const BaseEvent& event) const
{
    const unsigned generation = event.getGeneration();
    // Generation 0 marks an event tied to no plugged device and is always accepted. For example, a
    // device plugged as generation 3 stops being current once release sets m_generation to 0 or to
    // the next device's 4.
    return generation == 0 || generation == m_generation.load();
}

void UsbDevice::receive(_USB_DEVICE_T* record, const Sptr<HwEvent>& event)
{
    Threads::Lock guard(m_recordLock);
    // The new device takes the next generation. Its plug-in event and a read-version request
    // become its first waiting events, in that order.
    if (event->getType() == HW_EVT_PLUG_IN) {
        PluggedDevice device{record, ++m_lastGeneration, {}};
        event->setGeneration(device.generation);
        Sptr<DeviceEvent> readVersion(new DeviceEvent(DEV_SIG_READ_VERSION));
        readVersion->setTarget(*event);
        device.waiting = {Sptr<BaseEvent>(event), Sptr<BaseEvent>(readVersion)};
        m_plugged.push_back(device);
        // The front of the queue is the device still bound. A later one keeps its events until
        // releaseRecord reaches it.
        if (m_plugged.size() > 1) {
            CPLOG(5, "%s: device plugged while the previous one is held: it waits", getName());
            return;
        }
        // With nothing held, the device is bound at once and its plug-in and read-version events
        // are reported in order.
        m_record = record;
        m_generation = device.generation;
        for (const Sptr<BaseEvent>& waiting : device.waiting) {
            reportEvent(waiting);
        }
        m_plugged.front().waiting.clear();
        return;
    }
    // The library's events come in order: one for a record concerns the
    // device last plugged with it.
    for (auto it = m_plugged.rbegin(); it != m_plugged.rend(); ++it) {
        // If the record's device is bound, its event is reported now. If the device is still
        // waiting, the event joins its list behind the plug-in and read-version.
        if (it->record == record) {
            event->setGeneration(it->generation);
            if (it->generation == m_generation.load()) {
                reportEvent(asDeviceInput(event));
            } else {
                it->waiting.push_back(asDeviceInput(event));
            }
            return;
        }
    }
    CPLOG(4, "%s: '%s' of a device no longer held: dropped", getName(), usbDeviceFindEventName(event->getType()));
}

void UsbDevice::releaseRecord()
{
    Threads::Lock guard(m_recordLock);
    // The front is popped only when it is the bound device. With nothing bound, as in the
    // constructor's reset, m_generation is 0 and the queue is left alone.
    if (!m_plugged.empty() && m_plugged.front().generation == m_generation.load()) {
        m_plugged.pop_front();
    }
    m_record = nullptr;
    m_generation = 0;
    if (m_plugged.empty()) {
        return;
    }
    // The next device's waiting events are reported in arrival order, and the list is cleared so
    // they are never reported twice.
    PluggedDevice& next = m_plugged.front();
    m_record = next.record;
    m_generation = next.generation;
    for (const Sptr<BaseEvent>& waiting : next.waiting) {
        reportEvent(waiting);
    }
    next.waiting.clear();
}

void UsbDevice::setDev(_USB_DEVICE_T* record)
{
    Threads::Lock guard(m_recordLock);
    m_record = record;
}

_USB_DEVICE_T* UsbDevice::currentRecord() const
{
    Threads::Lock guard(m_recordLock);
    return m_record;
}

bool UsbDevice::takeRemovalReport()
{
    // The first call after reset returns true and later calls return false, because only reset
    // clears the flag.
    const bool first = !m_removalReported;
    m_removalReported = true;
    return first;
}

int UsbDevice::reset()
{
    UsbConfiguration* config = UsbConfiguration::instance();
    DeviceRecords::installed().renew(*this);
    m_fileSystemFactory = Sptr<FileSystemFactory>(new FileSystemFactory(this));
    m_sectorBitmap = Sptr<usb::SectorBitmap>();
    // Every record is cleared before releaseRecord at the end, so the next device's waiting events
    // find the slot unplugged and empty.
    setState(findState(STATE_UNPLUG));
    replaceShown(m_flashInfo, Sptr<usb::FlashInfo>());
    replaceShown(m_diskInfo, Sptr<DiskInfo>());
    // These are two separate plane records, each set to counts of 1.
    m_currentPlane = Sptr<PlaneInfo>(new PlaneInfo(1, 1, 1));
    m_flashPlane = Sptr<PlaneInfo>(new PlaneInfo(1, 1, 1));
    replaceShown(m_version, Sptr<VersionInfo>());
    m_proScanMode = 0;
    replaceShown(m_configInfo, Sptr<ConfigInfo>());
    // The DPF device is made only when none exists yet, so it survives resets.
    if (config->isDpfSupport() && !m_dpfDevice) {
        DeviceRecords::installed().makeDpfDevice(*this);
    }
    resetAllocatAddress();
    m_preAllocatedCfgIndex = Sptr<BaseAddress>();
    // Nothing of the previous device may leak into the next one.
    m_setList = Sptr<usb::SetList>();
    m_pageBitmap = Sptr<usb::PageBitmap>();
    m_flagBitmap = Sptr<usb::FlagPageBitmap>();
    m_indexTableSet = Sptr<usb::IndexTableSet>();
    m_cfgTableIndex = Sptr<usb::CfgTableIndex>();
    m_systemArea = Sptr<usb::SystemArea>();
    m_scanMode = Sptr<usb::ScanMode>();
    m_scanBitmapFactory = Sptr<usb::ScanBitmapFactory>();
    resetCancel();
    m_lastFailure.clear();
    m_gone = false;
    m_removalReported = false;
    releaseRecord();
    CPLOG(7, "program run at %d line of %s() at %s", __LINE__, __func__, __FILE__);
    return 0;
}

_USB_DEVICE_T* UsbDevice::getDev()
{
    // Null is logged and returned when no record is bound; callers must check it.
    _USB_DEVICE_T* record = currentRecord();
    if (record == nullptr) {
        CPLOG(3, "No device layer device is associated with %s", getName());
    }
    return record;
}

std::string UsbDevice::getDiskDriver() const
{
    Threads::Lock guard(m_recordLock);
    if (m_record == nullptr) {
        return "NULL";
    }
    // strnlen bounds the copy to the field's size, so a driveText with no terminator still yields
    // at most that many bytes.
    return std::string(m_record->driveText, strnlen(m_record->driveText, sizeof(m_record->driveText)));
}

Sptr<usb::SectorBitmap> UsbDevice::getSectorBitmap() const
{
    // These getters require their object to have been set; an empty handle trips the assertion.
    TESSOR_ASSERT(m_sectorBitmap);
    return m_sectorBitmap;
}

Sptr<usb::PageBitmap> UsbDevice::getPageBitmap() const
{
    TESSOR_ASSERT(m_pageBitmap);
    return m_pageBitmap;
}

Sptr<usb::ScanMode> UsbDevice::getScanMode() const
{
    TESSOR_ASSERT(m_scanMode);
    return m_scanMode;
}

Sptr<usb::ScanBitmapFactory> UsbDevice::getScanBitmapFactory() const
{
    TESSOR_ASSERT(m_scanBitmapFactory);
    return m_scanBitmapFactory;
}

Sptr<ScanConfig> UsbDevice::getScanConfig() const
{
    TESSOR_ASSERT(m_configInfo);
    return m_configInfo->getScanConfig();
}

void UsbDevice::setFlagBitmap(Sptr<usb::FlagPageBitmap> bitmap) { m_flagBitmap = bitmap; }

void UsbDevice::setSetList(Sptr<usb::SetList> list) { m_setList = list; }

void UsbDevice::setScanMode(Sptr<usb::ScanMode> mode) { m_scanMode = mode; }

void UsbDevice::setScanBitmapFactory(Sptr<usb::ScanBitmapFactory> factory) { m_scanBitmapFactory = factory; }

void UsbDevice::setSectorBitmap(Sptr<usb::SectorBitmap> bitmap)
{
    // Assigned first, so an empty handle trips the assertion after replacing the old one.
    m_sectorBitmap = bitmap;
    TESSOR_ASSERT(m_sectorBitmap);
}

void UsbDevice::setPageBitmap(Sptr<usb::PageBitmap> bitmap)
{
    m_pageBitmap = bitmap;
    TESSOR_ASSERT(m_pageBitmap);
}

void UsbDevice::setFlashInfo(Sptr<usb::FlashInfo> flashInfo)
{
    // The shape is taken from the new flash before either record is replaced. The disk record then
    // comes from that shape.
    const DeviceRecords::FlashShape shape = DeviceRecords::installed().shapeOf(*flashInfo);
    replaceShown(m_flashInfo, flashInfo);
    replaceShown(m_diskInfo, shape.disk);
    // In place: whoever holds the plane record sees the new flash.
    m_flashPlane->setChipCounts(m_diskInfo ? m_diskInfo->getChipsPerDisk() : 0);
    m_flashPlane->setInterleavePerChip(shape.interleavePerChip);
    m_flashPlane->setPlanePerChip(shape.planesPerChip);
}

Sptr<usb::CfgTable> UsbDevice::getCfgTable() const { return shown(m_cfgTable); }

Sptr<usb::CfgTableIndex> UsbDevice::getCfgTableIndex() const { return m_cfgTableIndex; }

void UsbDevice::setCfgTableIndex(Sptr<usb::CfgTableIndex> index) { m_cfgTableIndex = index; }

void UsbDevice::setCfgTable(Sptr<usb::CfgTable> table)
{
    replaceShown(m_cfgTable, table);
    Sptr<DiskInfo> disk;
    // In the factory function, or when tableDisk returns false, the disk record keeps what
    // setFlashInfo left.
    if (UsbConfiguration::instance()->getCurrentFunction() != FUNCTION_FACTORY &&
        DeviceRecords::installed().tableDisk(*table, disk)) {
        replaceShown(m_diskInfo, disk);
    }
}

DeviceResult UsbDevice::setConfigInfo(Sptr<ConfigInfo> configInfo)
{
    UsbConfiguration* config = UsbConfiguration::instance();
    DeviceResult result = DeviceResult::success();
    replaceShown(m_configInfo, configInfo);
    // The current plane becomes the flash plane object itself, so later setCurrentPlaneInfo calls
    // write into the flash plane record.
    m_currentPlane = m_flashPlane;
    bool highFormat = m_state && m_state->getStateType() == STATE_HIGH_FORMAT;
    // Settings are taken in the high-format state, or in any function other than factory.
    // Otherwise the result stays success.
    if (highFormat || config->getCurrentFunction() != FUNCTION_FACTORY) {
        result = DeviceRecords::installed().takeSettings(*this, *configInfo);
    }
    if (config->isDpfSupport() && m_dpfDevice) {
        DeviceRecords::installed().takeDpfConfig(*m_dpfDevice, configInfo->getDpfConfig());
    }
    if (config->getChipSet() == CHIPSET_6605) {
        setMp3Config(configInfo->getMp3Config());
    }
    configInfo->debug();
    return result;
}

// This dereferences m_cfgTable, so setCfgTable must have run first.
void UsbDevice::setMp3Config(Sptr<Mp3Config> config) { DeviceRecords::installed().takeMp3(*m_cfgTable, config); }

void UsbDevice::setAddress(Sptr<usb::AddressFactory> factory)
{
    TESSOR_ASSERT(m_pageBitmap && factory);
    DeviceRecords::installed().bindAddresses(*this, *factory);
}

bool UsbDevice::setCurrentPlaneInfo(Sptr<PlaneInfo> plane)
{
    if (!plane) {
        return false;
    }
    // The counts are copied in place, so every holder of the current plane record sees them.
    m_currentPlane->setChipCounts(plane->getChipCounts());
    m_currentPlane->setInterleavePerChip(plane->getInterleavePerChip());
    m_currentPlane->setPlanePerChip(plane->getPlanePerChip());
    return true;
}

void UsbDevice::setProScanMode(int mode)
{
    CPLOG(7, "setProScanMode %d", mode);
    m_proScanMode = mode;
}

int UsbDevice::getProScanMode() const
{
    const int mode = m_proScanMode;
    CPLOG(7, "getProScanMode %d", mode);
    return mode;
}

void UsbDevice::resetAllocatAddress()
{
    // A fresh allocation; the system area model is dropped so the run makes a new one.
    m_allocatAddress = DeviceRecords::installed().newAllocation();
    m_systemAreaModel = Sptr<usb::SystemAreaModel>();
}

void UsbDevice::completeReport(UiEvent& report, ProgressInfo& progress)
{
    // The report carries the record, generation and drive text as they stand now, so a reader can
    // match it against the device still bound.
    report.setPrivate(currentRecord());
    report.setGeneration(m_generation.load());
    report.setDriveText(getDiskDriver());
    progress.setCurScanMode(getProScanMode());
}

}  // namespace Tessor::schema
