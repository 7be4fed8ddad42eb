/*
 * Helpers for operators that drive a device. They build new events from an incoming one, carrying
 * over its error and target, and send them either to the device itself or to the device's parent
 * DeviceMgr. They also convert an event to a given kind and read its type.
 */
#include "schema/ops/DeviceOperator.h"

#include "schema/base/Assert.h"
#include "schema/device/BaseDevice.h"
#include "schema/device/DeviceMgr.h"

namespace Tessor::schema {

void DeviceOperator::sendDeviceEvent(Sptr<BaseEvent> event, DeviceSignalType signal)
{
    // A fresh event is built rather than reusing `event`, so the incoming event is left as it was.
    Sptr<DeviceEvent> next(new DeviceEvent(signal));
    next->takeError(*event);
    next->setTarget(*event);
    event->getDevice()->reportEvent(Sptr<BaseEvent>(next));
}

void DeviceOperator::sendHwCommand(Sptr<HwEvent> command)
{
    TESSOR_ASSERT(command && command->getDevice() != nullptr);
    DeviceMgr* manager = dynamic_cast<DeviceMgr*>(command->getDevice()->getParent());
    TESSOR_ASSERT(manager != nullptr);
    // The manager gets a copy holding the type, target, device index and error; nothing else of
    // `command` is carried over.
    Sptr<HwEvent> copy(new HwEvent(command->getType()));
    copy->setTarget(*command);
    copy->setDevIndex(command->getDevIndex());
    copy->takeError(*command);
    manager->reportEvent(Sptr<BaseEvent>(copy));
}

Sptr<BaseState> DeviceOperator::lookupDeviceState(const Sptr<BaseEvent>& event, int type)
{
    TESSOR_ASSERT(event && event->getDevice() != nullptr);
    return event->getDevice()->findState(type);
}

Sptr<DeviceEvent> DeviceOperator::isDeviceEvent(const Sptr<BaseEvent>& event)
{
    TESSOR_ASSERT(event);
    return Sptr<DeviceEvent>(event);
}

Sptr<HwEvent> DeviceOperator::isHwEvent(const Sptr<BaseEvent>& event)
{
    TESSOR_ASSERT(event);
    return Sptr<HwEvent>(event);
}

Sptr<UiEvent> DeviceOperator::isUiEvent(const Sptr<BaseEvent>& event)
{
    TESSOR_ASSERT(event);
    return Sptr<UiEvent>(event);
}

DeviceSignalType DeviceOperator::getDeviceEventType(const Sptr<BaseEvent>& event)
{
    Sptr<DeviceEvent> device = isDeviceEvent(event);
    // When the conversion gives an empty pointer, the result is 0 cast to the enum rather than a
    // failure; the Hw and Ui versions below do the same.
    return device ? device->getType() : static_cast<DeviceSignalType>(0);
}

device_event_t DeviceOperator::getHwEventType(const Sptr<BaseEvent>& event)
{
    Sptr<HwEvent> hw = isHwEvent(event);
    return hw ? hw->getType() : static_cast<device_event_t>(0);
}

UiSignalType DeviceOperator::getUiEventType(const Sptr<BaseEvent>& event)
{
    Sptr<UiEvent> ui = isUiEvent(event);
    return ui ? ui->getType() : static_cast<UiSignalType>(0);
}

}  // namespace Tessor::schema
