// The photo frame's switches, modes and menu colours, with their factory
// defaults: a value, copied whole.
#pragma once

#include <cstdint>

namespace Tessor::schema {

struct DpfStateControl {
    void debug() const;

    bool SlideEn = true;
    bool AutoUsbEn = true;
    bool OsdEn = true;
    bool AlarmEn = true;
    int32_t LogoSel = 4;
    bool BeepEn = true;
    int32_t LguageSel = 0;
    bool WatchMode = false;
    int32_t PhotoDirect = 0;
    int32_t DclkMode = 0;
    bool KeyStartEn = true;
    int32_t KeyPinType = 0;
    bool KeyUpDnSwEn = false;
    bool KeyWatchSwEn = false;
    int32_t CurColour = 0x07C0;
    int32_t BackColour = 0xF000;
    int32_t WordColour = 0xFFFF;
    bool CarlendarEn = false;
    bool AnalogClockEn = false;
};

}  // namespace Tessor::schema
