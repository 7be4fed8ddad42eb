// What a state machine steps: the device that owns it, with its current
// state and operator. The devices implement it.
#pragma once

#include "schema/base/Sptr.h"

namespace Tessor::schema {

class BaseState;
class StateStep;

class StatefulDevice {
public:
    virtual ~StatefulDevice() = default;

    virtual const char* getName() const = 0;
    virtual Sptr<BaseState> getState() const = 0;
    virtual void setState(Sptr<BaseState> state) = 0;
    // The operator now running, whose weight progress reports use.
    virtual Sptr<StateStep> getOperator() const = 0;
    virtual void setOperator(Sptr<StateStep> op) = 0;
    // Whether the device's thread has been asked to end.
    virtual bool isShutdown() = 0;
};

}  // namespace Tessor::schema
