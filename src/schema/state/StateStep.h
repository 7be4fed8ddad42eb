// What a state runs: one of its operators, as the state offers it events and
// the device reports its progress. The operators implement it.
#pragma once

#include "schema/base/Sptr.h"
#include "schema/event/BaseEvent.h"

namespace Tessor::schema {

class BaseState;

class StateStep {
public:
    virtual ~StateStep() = default;

    // The next state, or noState when the event is not taken or is handed on
    // to the next operator of the state.
    virtual Sptr<BaseState> process(Sptr<BaseEvent> event) = 0;
    virtual const char* getName() const = 0;
    // Its share of its state's progress bar.
    virtual int getProgressNumber() const = 0;
    // Adds `n` to the percent reported in this run of its state.
    virtual void setCurrentPrecent(int n) = 0;
    virtual void resetCurrentPrecent() = 0;
};

}  // namespace Tessor::schema
