/*
 * Runs one device state. process offers an event to the pass operators in order until one names a
 * next state or downState. It then runs this state's exit operators, installs the next state on
 * the device, resets that state's percents and runs its entry operators. initState takes the
 * operators from the StateOperators table, and each added operator's weight adds to the state's
 * progress total.
 */
#include "schema/state/BaseState.h"

#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/event/ManagerDirectory.h"
#include "schema/state/StateOperators.h"
#include "schema/state/StateStep.h"
#include "schema/state/StatefulDevice.h"

namespace Tessor::schema {

const Sptr<BaseState> noState;
// Made with no device, so until a machine takes it, its process returns noState.
const Sptr<BaseState> downState(new BaseState("DOWN_STATE", DOWN_STATE_TYPE, false));

BaseState::BaseState(const std::string& name, int type, bool progress)
    : m_name(name), m_type(type), m_progress(progress)
{
}

BaseState::~BaseState() { clearAll(); }

Sptr<BaseState> BaseState::process(Sptr<BaseEvent> event)
{
    TESSOR_ASSERT(event && event->getDevice() != nullptr);
    StatefulDevice* device = m_device;
    // A state no machine holds (the down state) runs nothing: the device
    // stays where it is.
    if (device == nullptr) {
        return noState;
    }
    Sptr<BaseState> current = device->getState();
    TESSOR_ASSERT(current);
    // An event that reaches a state the device has already left is ignored.
    if (current.get() != this) {
        CPLOG(7, "******************************CONTINUE");
        return noState;
    }
    Sptr<BaseState> next = noState;
    for (const Sptr<StateStep>& op : m_operators) {
        CPLOG(7, "Processing operator (%s)", op->getName());
        device->setOperator(op);
        Sptr<BaseState> result = op->process(event);
        // Shutdown is checked after every operator, so the pass ends at the first operator to
        // return after the stop was asked.
        if (device->isShutdown()) {
            CPLOG(7, "%s will exit from State's operators", device->getName());
            // The error state that would report a failure is not entered.
            ManagerDirectory::logUnshownEnd(*event);
            return downState;
        }
        // downState from an operator ends the pass without a change of state: process then returns
        // noState, not downState.
        if (result == downState) {
            CPLOG(7, "***** Done with Event ***");
            break;
        }
        if (result) {
            next = result;
            break;
        }
    }
    if (next) {
        // Exit operators run while this state is still current. Entry operators run after setState
        // and the percent reset, so they report from zero.
        processExit(event);
        device->setState(next);
        next->restartPercents();
        next->processEntry(event);
    }
    CPLOG(7, "Done with state (%s)", getName());
    return next;
}

void BaseState::initState()
{
    for (const Sptr<StateStep>& op : StateOperators::make(m_type, StateOperators::ENTRY)) {
        addEntryOperator(op);
    }
    for (const Sptr<StateStep>& op : StateOperators::make(m_type, StateOperators::PASS)) {
        addOperator(op);
    }
}

void BaseState::processEntry(Sptr<BaseEvent> event) { runAll(m_entryOperators, event); }

void BaseState::processExit(Sptr<BaseEvent> event) { runAll(m_exitOperators, event); }

void BaseState::runAll(OperatorList& list, const Sptr<BaseEvent>& event)
{
    for (const Sptr<StateStep>& op : list) {
        if (m_device->getOperator() != op) {
            m_device->setOperator(op);
        }
        op->process(event);
    }
}

void BaseState::restartPercents()
{
    for (OperatorList* list : {&m_entryOperators, &m_operators, &m_exitOperators}) {
        for (const Sptr<StateStep>& op : *list) {
            op->resetCurrentPrecent();
        }
    }
}

void BaseState::addOperator(const Sptr<StateStep>& op) { helperAdd(m_operators, op); }

void BaseState::addEntryOperator(const Sptr<StateStep>& op) { helperAdd(m_entryOperators, op); }

void BaseState::addExitOperator(const Sptr<StateStep>& op) { helperAdd(m_exitOperators, op); }

void BaseState::helperAdd(OperatorList& list, const Sptr<StateStep>& op)
{
    TESSOR_ASSERT(op);
    list.push_back(op);
    // Example: operators of weight 20 and 30, in any of the three lists, give a state total of 50.
    m_progressNumber += op->getProgressNumber();
    TESSOR_ASSERT(!list.empty());
}

void BaseState::clearAll()
{
    m_entryOperators.clear();
    m_exitOperators.clear();
    m_operators.clear();
}

}  // namespace Tessor::schema
