/*
 * Gives device-state operators their shared tools. They keep a list of tasks that run in order on
 * the event's USB device, and progress reports pass a percent to the device. They also have ways
 * out to other managers: UI reports through ManagerDirectory, events to the device manager under
 * the root, and a close command for the device library. Tasks call back into updateProgressInfo
 * here because addTasks makes this operator their runner. m_percent adds up through
 * setCurrentPrecent until the state resets it at the start of each run.
 */
#include "schema/ops/BaseOperator.h"

#include <algorithm>

#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/DeviceMgr.h"
#include "schema/device/UsbDevice.h"
#include "schema/event/HwEvent.h"
#include "schema/event/ManagerDirectory.h"
#include "schema/event/UiEvent.h"
#include "schema/task/BaseTask.h"

namespace Tessor::schema {

BaseOperator::BaseOperator(const std::string& name, int weight) : m_name(name), m_weight(weight) {}

BaseOperator::~BaseOperator() = default;

void BaseOperator::doCpLog(Sptr<BaseEvent> event)
{
    BaseDevice* device = event->getDevice();
    CPLOG(7, "Operator: %s on Event %s device %s", getName(), event->name(), device ? device->getName() : "");
    updateProgressInfo(event, 10);
}

void BaseOperator::sendUiEvent(Sptr<BaseEvent> event, UiSignalType signal)
{
    BaseDevice* reporting = event->getDevice();
    // After a device's removal has been reported, only a plugged-off signal still goes out for it,
    // so nothing else about a gone device reaches the UI.
    if (signal != UI_SIG_PLUGGED_OFF && reporting != nullptr && reporting->removalReported()) {
        CPLOG(7, "%s is gone: signal %d not reported", reporting->getName(), signal);
        return;
    }
    Sptr<UiEvent> report(new UiEvent(signal));
    report->takeError(*event);
    report->setTarget(*event);
    // A device that is not a UsbDevice gives a report without config info or drive text.
    UsbDevice* device = dynamic_cast<UsbDevice*>(reporting);
    if (device != nullptr) {
        report->setConfigInfo(device->getConfigInfo());
        report->setDriveText(device->getDiskDriver());
    }
    ManagerDirectory::reportToUi(Sptr<BaseEvent>(report));
}

void BaseOperator::updateProgressInfo(Sptr<BaseEvent> event, int percent)
{
    TESSOR_ASSERT(event && event->getDevice() != nullptr);
    event->getDevice()->updateProgressInfo(percent);
}

void BaseOperator::updateToTotalProcess(Sptr<BaseEvent> event)
{
    const int reported = getCurrentPrecent();
    // Example: with 30 percent already reported, 70 more is reported; at 100 or more, or below
    // zero, nothing is reported.
    if (reported >= 0 && reported < 100) {
        updateProgressInfo(event, 100 - reported);
    }
}

void BaseOperator::updateToStateTotal(Sptr<BaseEvent> event)
{
    BaseDevice* device = event->getDevice();
    TESSOR_ASSERT(device != nullptr && device->getState());
    // The clamp keeps the remainder within 0 to 100. Example: weight 20 with 25 percent reported
    // gives left 75, so the device's number becomes the state total minus 20*75/100 = 15, and 75
    // percent is reported.
    const int left = std::clamp(100 - getCurrentPrecent(), 0, 100);
    device->updateProgressNumber(device->getState()->getProgressNumber() - m_weight * left / 100);
    updateProgressInfo(event, left);
}

void BaseOperator::addTasks(const Sptr<BaseTask>& task)
{
    TESSOR_ASSERT(task);
    m_tasks.push_back(task);
    // Makes this operator the task's runner, so the task's progress goes through this operator's
    // updateProgressInfo. Tasks run in the order they were added.
    task->setOperator(this);
}

int BaseOperator::addTasksParams(const Sptr<BaseData>& params)
{
    for (const Sptr<BaseTask>& task : m_tasks) {
        CPLOG(7, "TASK : %s is running.....", task->getName());
        // Stops at the first task whose addParams gives nonzero, so later tasks are not offered
        // the params.
        if (task->addParams(params) != 0) {
            CPLOG(7, "\t\t : \t%s add params", task->getName());
            return 1;
        }
    }
    return 0;
}

void BaseOperator::runTasks(Sptr<BaseEvent> event)
{
    UsbDevice* device = hasUsbDevice(event);
    for (const Sptr<BaseTask>& task : m_tasks) {
        CPLOG(7, "TASK : %s is running.....", task->getName());
        const int result = task->startup(device, event);
        // Any nonzero result skips the remaining tasks for this event; the two cases differ only
        // in what is logged.
        if (result > 0) {
            CPLOG(3, "\t\t : \t%s ended!", task->getName());
            return;
        }
        if (result < 0) {
            CPLOG(3, "\t\t : \t%s failed", task->getName());
            return;
        }
    }
}

UsbDevice* BaseOperator::hasUsbDevice(const Sptr<BaseEvent>& event)
{
    TESSOR_ASSERT(event && event->getDevice() != nullptr);
    UsbDevice* device = dynamic_cast<UsbDevice*>(event->getDevice());
    TESSOR_ASSERT(device != nullptr);
    return device;
}

void BaseOperator::sendMgrEvent(Sptr<BaseEvent> event)
{
    // The root's first child is the UI manager; the device manager follows.
    BaseManager* root = ManagerDirectory::getRoot();
    TESSOR_ASSERT(root != nullptr);
    DeviceMgr* devices = nullptr;
    // Scans the root's children from index 0 and stops at the first one that is a DeviceMgr.
    for (int i = 0; devices == nullptr && i < root->getManagerCount(); ++i) {
        devices = dynamic_cast<DeviceMgr*>(root->getManager(i));
    }
    TESSOR_ASSERT(devices != nullptr);
    devices->reportEvent(event);
}

void BaseOperator::shutdownDevice(Sptr<BaseEvent> event)
{
    UsbDevice* device = hasUsbDevice(event);
    DeviceMgr* manager = dynamic_cast<DeviceMgr*>(device->getParent());
    TESSOR_ASSERT(manager != nullptr);
    // A release the window builds carries no library record: the device
    // still holds it until the reset below.
    void* record = event->getPrivate();
    // The event's own record comes first and the device's is the fallback. With neither, no close
    // is sent and only a warning is logged.
    if (record == nullptr) {
        record = device->getDev();
    }
    if (record != nullptr) {
        Sptr<HwEvent> close(new HwEvent(HW_CMD_CLOSE_DEVICE));
        close->setDevice(device);
        close->setDevIndex(device->getIndex());
        close->setPrivate(record);
        // The close goes to the device's parent manager; the reset below runs here in both
        // branches and must return 0.
        manager->reportEvent(Sptr<BaseEvent>(close));
    } else {
        CPLOG(4, "%s has no device record to close", device->getName());
    }
    const int reset = device->reset();
    TESSOR_ASSERT(reset == 0);
}

}  // namespace Tessor::schema
