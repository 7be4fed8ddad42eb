// The photo frame's timing and level values, with their factory defaults,
// and the frame's initial date and time: a value, copied whole.
#pragma once

#include <cstdint>

#include "schema/base/SystemClock.h"

namespace Tessor::schema {

struct DpfHwControl {
    // The clock is taken now.
    DpfHwControl();

    void debug() const;

    uint8_t KeyDetMin = 3;
    uint8_t KeyDetMax = 10;
    uint8_t KeyDetLong = 50;
    uint8_t BackLight = 80;
    uint8_t ContrastVal = 8;
    uint8_t LogoVal = 200;
    uint8_t LogoMovieLen = 16;
    uint8_t JmpPicNum = 4;
    uint8_t SwPicVal = 3;
    uint8_t AutoShutVal = 10;
    uint16_t IdleVal = 600;
    uint16_t BeepVal = 3600;
    uint16_t RAlarmVal = 600;
    uint8_t HighLevel = 72;
    uint8_t LowLevel = 48;
    uint16_t AlarmLength = 1000;
    uint16_t BeepLength = 300;
    SystemClock clock;
};

}  // namespace Tessor::schema
