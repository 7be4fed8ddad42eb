// The outcome of a step on a device: success, or a failure with its device
// code (DeviceCode) and its cause in words: which step, on what, and what the
// device answered. A code is shared by many steps, so the operator needs the
// cause to tell them apart; every failure is made with one. Steps hand a
// failure on as it is (TESSOR_HAND_ON), or with what they were doing put
// before its cause (within); the task that ran them puts it into its event
// (see schema/task/TaskResult.h).
#pragma once

#include <string>
#include <utility>

#include "schema/base/Assert.h"

namespace Tessor::schema {

class [[nodiscard]] DeviceResult {
public:
    static DeviceResult success() { return DeviceResult(); }
    // `code` is a device code, never 0.
    static DeviceResult failure(int code, std::string cause)
    {
        TESSOR_ASSERT(code > 0);
        return DeviceResult(code, std::move(cause));
    }
    // From a step that gives 0 or a device code.
    static DeviceResult fromCode(int code, std::string cause)
    {
        return code == 0 ? success() : failure(code, std::move(cause));
    }
    // From a device command or step that gives 0 or its device code negated.
    static DeviceResult fromNegated(int result, std::string cause)
    {
        return result == 0 ? success() : failure(-result, std::move(cause));
    }

    bool ok() const { return m_code == 0; }
    // 0 for success.
    int code() const { return m_code; }
    // Empty for success.
    const std::string& cause() const { return m_cause; }
    // 0, or the code negated: the form of task and device-command results.
    int negated() const { return -m_code; }

    // A failure with the step that ran the failed one, `context`, put
    // before its cause ("context: cause"); a success as it is.
    DeviceResult within(const std::string& context) const
    {
        return ok() ? success() : DeviceResult(m_code, context + ": " + m_cause);
    }

private:
    DeviceResult() = default;
    DeviceResult(int code, std::string cause) : m_code(code), m_cause(std::move(cause)) {}

    int m_code = 0;
    std::string m_cause;
};

}  // namespace Tessor::schema

// Hands a failure on in one line: the enclosing function, which answers with
// a DeviceResult, returns `result` when it failed and goes on when it did not.
#define TESSOR_HAND_ON(result)                                                             \
    do {                                                                                   \
        if (::Tessor::schema::DeviceResult tessorHandedOn = (result); !tessorHandedOn.ok()) { \
            return tessorHandedOn;                                                         \
        }                                                                                  \
    } while (false)
