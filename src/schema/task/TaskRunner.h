// What runs a task: the operator a task reports its progress through. The
// operators implement it.
#pragma once

#include "schema/base/Sptr.h"
#include "schema/event/BaseEvent.h"

namespace Tessor::schema {

class TaskRunner {
public:
    virtual ~TaskRunner() = default;

    virtual const char* getName() const = 0;
    // Reports `percent` more of the runner's share of its state's bar.
    virtual void updateProgressInfo(Sptr<BaseEvent> event, int percent) = 0;
};

}  // namespace Tessor::schema
