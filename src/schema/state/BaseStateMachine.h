// The states of one device; hands each event of the device's queue to the
// device's current state.
#pragma once

#include <list>

#include "schema/base/Sptr.h"
#include "schema/event/BaseEvent.h"
#include "schema/state/BaseState.h"

namespace Tessor::schema {

class StatefulDevice;

class BaseStateMachine {
public:
    // `parent`: the device that owns the machine and holds its current state.
    explicit BaseStateMachine(StatefulDevice* parent) : m_parent(parent) {}
    BaseStateMachine(const BaseStateMachine&) = default;
    BaseStateMachine& operator=(const BaseStateMachine&) = default;
    virtual ~BaseStateMachine();

    virtual void process(Sptr<BaseEvent> event);

    // The state becomes one of the parent's.
    void addState(const Sptr<BaseState>& state);
    // The first state added with that type, or noState.
    Sptr<BaseState> findState(int type) const;
    StatefulDevice* getParent() const { return m_parent; }

private:
    std::list<Sptr<BaseState>> m_states;
    StatefulDevice* m_parent;
};

}  // namespace Tessor::schema
