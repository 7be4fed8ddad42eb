// The result a task's startup gives for the outcome of its steps: 0 for
// success; a failure's code and cause go into the event, which the operator
// decides by, and its code comes back negated.
#pragma once

#include "schema/base/DeviceResult.h"
#include "schema/base/Sptr.h"
#include "schema/event/BaseEvent.h"

namespace Tessor::schema {

[[nodiscard]] inline int taskResult(const Sptr<BaseEvent>& event, const DeviceResult& result)
{
    if (!result.ok()) {
        event->setError(result);
    }
    return result.negated();
}

}  // namespace Tessor::schema
