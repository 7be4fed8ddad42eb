/*
 * Holds a device's states and hands each event to the device's current state. A non-empty result
 * becomes the device's state; an empty one leaves the state as it is.
 */
#include "schema/state/BaseStateMachine.h"

#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/state/StatefulDevice.h"

namespace Tessor::schema {

BaseStateMachine::~BaseStateMachine()
{
    CPLOG(7, "BaseStateMachine Destorying.....");
    m_states.clear();
}

void BaseStateMachine::process(Sptr<BaseEvent> event)
{
    TESSOR_ASSERT(event && event->getDevice() != nullptr);
    StatefulDevice* device = m_parent;
    Sptr<BaseState> current = device->getState();
    TESSOR_ASSERT(current);
    CPLOG(7, "%s Current BaseState is %s", device->getName(), current->getName());
    Sptr<BaseState> next = current->process(event);
    if (!next) {
        Sptr<BaseState> now = device->getState();
        CPLOG(7, "'%s' continue current '%s'", device->getName(), now ? now->getName() : "");
        return;
    }
    // BaseState::process may already have set this state. Setting it here also installs downState
    // when a state stops for shutdown, since process returns that without setting it.
    device->setState(next);
    CPLOG(7, "'%s' Next State is '%s'", device->getName(), next->getName());
}

void BaseStateMachine::addState(const Sptr<BaseState>& state)
{
    TESSOR_ASSERT(state);
    // Each added state is tied to the parent, so its process can read and change the parent's
    // current state and operator.
    state->setDevice(m_parent);
    m_states.push_back(state);
}

Sptr<BaseState> BaseStateMachine::findState(int type) const
{
    for (const Sptr<BaseState>& state : m_states) {
        if (state->getStateType() == type) {
            return state;
        }
    }
    return noState;
}

}  // namespace Tessor::schema
