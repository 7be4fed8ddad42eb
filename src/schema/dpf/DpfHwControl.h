// The photo frame's timing and level values.
#pragma once

#include "schema/base/Sptr.h"
#include "schema/base/SystemClock.h"
#include "schema/data/BaseData.h"
#include "schema/dpf/DpfHwValues.h"

namespace Tessor::schema {

class DpfHwControl : public BaseData, public DpfHwValues {
public:
    explicit DpfHwControl(const std::string& name);
    // Named "DpfHwControl", every value but the clock, which stays empty.
    explicit DpfHwControl(const Sptr<DpfHwControl>& other);
    // Shares the clock.
    DpfHwControl(const DpfHwControl& other) = default;
    // Every value but the clock, which stays this control's own.
    DpfHwControl& operator=(const DpfHwControl& other);
    ~DpfHwControl() override = default;

    // A copy sharing nothing with this one: every value, and a clock of its own.
    Sptr<DpfHwControl> clone() const;

    int init() override;
    void debug() override;

    // The frame's initial date and time, taken when init runs.
    Sptr<SystemClock> clock;
};

}  // namespace Tessor::schema
