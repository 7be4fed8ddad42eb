// The photo frame's timing and level values, with their factory defaults:
// one value, so a control copies or resets them together.
#pragma once

#include <cstdint>

namespace Tessor::schema {

struct DpfHwValues {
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
};

}  // namespace Tessor::schema
