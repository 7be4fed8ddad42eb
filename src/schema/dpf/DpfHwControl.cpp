/*
 * Prints the hardware values in labelled groups through the system debug output; the clock is the
 * only field left out.
 */
#include "schema/dpf/DpfHwControl.h"

#include "schema/base/SystemInfo.h"

namespace Tessor::schema {

// Copies the system clock object at construction, so each control holds its own clock value taken
// then.
DpfHwControl::DpfHwControl() : clock(*SystemInfo::getSystemClock(nullptr)) {}

void DpfHwControl::debug() const
{
    SystemInfo::debug("\tDPF Hw Control :\n");
    SystemInfo::debug("\t\tKey Detect : Min : %d\t Max : %d\t Long : %d\n", KeyDetMin, KeyDetMax, KeyDetLong);
    SystemInfo::debug("\t\tBackLight : %d\t Contrast : %d\n", BackLight, ContrastVal);
    SystemInfo::debug("\t\tLogo Time : %d\t Number of Pic  for LogoMovie : %d\n", LogoVal, LogoMovieLen);
    SystemInfo::debug("\t\tJunmp Number of Picture for long Press : %d\t Idle Time : %d\n", JmpPicNum, IdleVal);
    SystemInfo::debug("\t\tDelay : Swap Picture : %d\t Auto ShutDown : %d\tReset Alarm : %d\n", SwPicVal, AutoShutVal,
                      RAlarmVal);
    // BeepLength prints as the on time and BeepVal as the off time.
    SystemInfo::debug("\t\tBeep : On Time : %d\t Off Time : %d\n", BeepLength, BeepVal);
    SystemInfo::debug("\t\tLevel Time : High : %d\t Low : %d\n", HighLevel, LowLevel);
    SystemInfo::debug("\t\tAlarm Time : %d\n", AlarmLength);
}

}  // namespace Tessor::schema
