/*
 * Prints the frame's switches as YES or NO and its modes as numbers through the system debug
 * output; the three menu colours and the calendar and analog-clock switches are not printed.
 */
#include "schema/dpf/DpfStateControl.h"

#include "schema/base/SystemInfo.h"

namespace Tessor::schema {

namespace {

// Maps a switch to the word printed for it.
const char* yesNo(bool on) { return on ? "YES" : "NO"; }

}  // namespace

void DpfStateControl::debug() const
{
    SystemInfo::debug("\tDPF State Control :\n");
    SystemInfo::debug("\t\tAuto Slide : %s\t Auto USB : %s\n", yesNo(SlideEn), yesNo(AutoUsbEn));
    SystemInfo::debug("\t\tAuto OSD : %s\t Alarm ON : %s\n", yesNo(OsdEn), yesNo(AlarmEn));
    SystemInfo::debug("\t\tBeep4Press : %s\t StopWatch With Minute : %s\n", yesNo(BeepEn), yesNo(WatchMode));
    SystemInfo::debug("\t\tStartup After Key Pressed : %s\t Switch Up/Down Key : %s\n", yesNo(KeyStartEn),
                      yesNo(KeyUpDnSwEn));
    SystemInfo::debug("\t\tSwitch Key Of StopWatch : %s\n", yesNo(KeyWatchSwEn));
    // Language 0 prints as Chinese and any other value as English.
    SystemInfo::debug("\t\tLogo Select : %d\t Language : %s\n", LogoSel, LguageSel == 0 ? "Chinese" : "English");
    SystemInfo::debug("\t\tPhoto DIrection : High : %d\t Digit Clock Mode : %d\n", PhotoDirect, DclkMode);
    SystemInfo::debug("\t\tKey Pin Map Mode : %d\n", KeyPinType);
}

}  // namespace Tessor::schema
