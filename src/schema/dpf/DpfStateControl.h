// The photo frame's switches, modes and menu colours.
#pragma once

#include "schema/base/Sptr.h"
#include "schema/data/BaseData.h"
#include "schema/dpf/DpfStateValues.h"

namespace Tessor::schema {

class DpfStateControl : public BaseData, public DpfStateValues {
public:
    explicit DpfStateControl(const std::string& name);
    // Named "DpfStateControl"; the calendar and analog-clock switches keep
    // their defaults.
    explicit DpfStateControl(const Sptr<DpfStateControl>& other);
    DpfStateControl(const DpfStateControl& other) = default;
    // Every value but the calendar and analog-clock switches.
    DpfStateControl& operator=(const DpfStateControl& other);
    ~DpfStateControl() override = default;

    // A copy sharing nothing with this one, every value taken.
    Sptr<DpfStateControl> clone() const { return Sptr<DpfStateControl>(new DpfStateControl(*this)); }

    int init() override;
    void debug() override;

    // Each assignment leaves these two as they are.
    bool CarlendarEn = false;
    bool AnalogClockEn = false;
};

}  // namespace Tessor::schema
