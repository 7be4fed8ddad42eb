// The manager of one production port: its state machine, current state and
// operator, in-state progress and the cancel value that requests set at once.
#pragma once

#include <atomic>
#include <string>

#include "schema/base/Mutex.h"
#include "schema/base/Sptr.h"
#include "schema/event/BaseManager.h"
#include "schema/state/StatefulDevice.h"

namespace Tessor::schema {

class BaseState;
class ProgressInfo;
class StateStep;
class UiEvent;

class BaseDevice : public BaseManager, public StatefulDevice, public Threads::Lockable {
public:
    BaseDevice(BaseManager* parent, int slot, const std::string& name);
    ~BaseDevice() override;

    void reportEvent(const Sptr<BaseEvent>& event) override;
    [[nodiscard]] int startup() override;
    [[nodiscard]] virtual int reset() = 0;
    // Whether `event` concerns the device now in the slot; safe from any
    // thread.
    virtual bool isCurrent(const BaseEvent& /*event*/) const { return true; }
    // Whether the device now in the slot has been reported gone: nothing is
    // reported of it after that. Device thread only.
    virtual bool removalReported() const { return false; }

    // The manager's name and stop flag are the device's.
    const char* getName() const override { return BaseManager::getName(); }
    bool isShutdown() override { return BaseManager::isShutdown(); }
    Sptr<BaseState> findState(int type);
    void setState(Sptr<BaseState> state) override;
    Sptr<BaseState> getState() const override { return m_state; }
    void setOperator(Sptr<StateStep> op) override { m_operator = op; }
    Sptr<StateStep> getOperator() const override { return m_operator; }
    void updateProgressNumber(int progress);
    int getProgressNumber() const { return m_progressNumber; }
    void updateProgressInfo(int n);
    // The state lock.
    void lock() override;
    void unlock() override;
    // 0, or the code that stops the run: CANCELLED for a cancel request, the
    // eject's code EJECT_FAILED for an eject request.
    int checkCancel() const { return m_cancel.load(std::memory_order_relaxed); }
    // Sets the cancel value under the state lock.
    void cancel(int code);
    void resetCancel() { m_cancel.store(0, std::memory_order_relaxed); }

protected:
    // Adds what only the concrete device knows (its record, scan mode).
    virtual void completeReport(UiEvent& report, ProgressInfo& progress);

    Sptr<BaseState> m_state;
    // Read by the scan loops without the lock.
    std::atomic<int> m_cancel{0};
    int m_progressNumber = 0;
    Threads::Mutex m_stateLock;
    Sptr<StateStep> m_operator;
};

}  // namespace Tessor::schema
