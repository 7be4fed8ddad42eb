/*
 * Builds the key table through which BaseProfile's decode, encode and refusedValue read and write
 * the DPF settings section. Each integer key names a four-byte slot of DpfProfileRecord's place
 * array, together with the range its device field can take. Each text key names a fixed-size
 * character field. DpfProfileFields hands the table out with its entry count, and dpfPlaceOf turns
 * an integer key back into the index of its slot, so other code can reach a setting by key rather
 * than by position.
 */
#include "usb/profile/DpfProfileRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "schema/base/Assert.h"

namespace Tessor::usb {

namespace {

using Tessor::schema::PROFILE_INT;
using Tessor::schema::PROFILE_STRING;

// The values each integer key takes, from what it is written into on the
// device: bytes (times, levels, selections, screen positions, menu entries'
// functions), 16-bit fields, flags 0 or 1, colours of eight bits a channel.
#define DPF_INT(key, place, min, max) {key, offsetof(DpfProfileRecord, place), PROFILE_INT, 4, min, max}
// Byte-sized device fields take 0..255, so refusedValue refuses a written 256. Like every DPF_INT
// entry, the value is held as a 4-byte int32_t at the offset of its place element, which is why
// DPF_INT sets the size to 4.
#define DPF_BYTE(key, place) DPF_INT(key, place, 0, 0xFF)
// Sixteen-bit fields take 0..65535. Every DPF range starts at 0, so a missing key, which decode
// reads as 0, always lies in range.
#define DPF_WORD(key, place) DPF_INT(key, place, 0, 0xFFFF)
// On/off switches: only 0 and 1 pass, so a profile writing 2 for a key such as SlideEn is refused
// rather than stored.
#define DPF_FLAG(key, place) DPF_INT(key, place, 0, 1)
// Colours of three eight-bit channels take 0..0xFFFFFF, so 0x1000000 is refused. The maximum stays
// below INT32_MAX, so encode writes these values as signed numbers.
#define DPF_COLOUR(key, place) DPF_INT(key, place, 0, 0xFFFFFF)
// Text keys leave min and max at their defaults of 0, which the text path never reads. Size counts
// the terminating zero, and decode keeps at most size - 1 bytes, further capped by STRING_FIELD.
// The 260-byte paths keep 259 bytes and Lcd_Type keeps 49; refusedText rejects anything longer
// instead of letting it be cut.
#define DPF_TEXT(key, field, size) {key, offsetof(DpfProfileRecord, field), PROFILE_STRING, size}

// "CarlendarEn" and "AnalogClockEn" stand twice and name one place each.
const Tessor::schema::profile_entry_t entries[] = {
    DPF_WORD("MaxPhotoCount", place[0]),
    DPF_INT("TotalTextNum", place[1], 0, INT32_MAX),
    DPF_BYTE("KeyDetMin", place[2]),
    DPF_BYTE("KeyDetMax", place[3]),
    DPF_BYTE("KeyDetLong", place[4]),
    DPF_BYTE("BackLight", place[5]),
    DPF_BYTE("ContrastVal", place[6]),
    DPF_BYTE("LogoVal", place[7]),
    DPF_BYTE("LogoMovieLen", place[8]),
    DPF_BYTE("JmpPicNum", place[9]),
    DPF_BYTE("SwPicVal", place[10]),
    DPF_BYTE("AutoShutVal", place[11]),
    DPF_WORD("IdleVal", place[12]),
    DPF_WORD("BeepVal", place[13]),
    DPF_WORD("RAlarmVal", place[14]),
    DPF_BYTE("HighLevel", place[15]),
    DPF_BYTE("LowLevel", place[16]),
    DPF_WORD("AlarmLength", place[17]),
    DPF_WORD("BeepLength", place[18]),
    DPF_FLAG("SlideEn", place[19]),
    DPF_FLAG("AutoUsbEn", place[20]),
    DPF_FLAG("OsdEn", place[21]),
    DPF_FLAG("AlarmEn", place[22]),
    DPF_BYTE("LogoSel", place[23]),
    DPF_FLAG("BeepEn", place[24]),
    DPF_BYTE("LguageSel", place[25]),
    DPF_FLAG("WatchMode", place[26]),
    DPF_BYTE("PhotoDirect", place[27]),
    DPF_BYTE("DclkMode", place[28]),
    DPF_FLAG("KeyStartEn", place[29]),
    DPF_BYTE("KeyPinType", place[30]),
    DPF_FLAG("KeyUpDnSwEn", place[31]),
    DPF_FLAG("KeyWatchSwEn", place[32]),
    DPF_COLOUR("CurColour", place[33]),
    DPF_COLOUR("BackColour", place[34]),
    DPF_COLOUR("WordColour", place[35]),
    DPF_FLAG("CarlendarEn", place[150]),
    DPF_FLAG("AnalogClockEn", place[153]),
    DPF_BYTE("OSDRowMin", place[36]),
    DPF_BYTE("OSDRowMax", place[37]),
    DPF_BYTE("OSDColMin", place[38]),
    DPF_BYTE("OSDColMax", place[39]),
    DPF_BYTE("AlarmRowMin", place[40]),
    DPF_BYTE("AlarmRowMax", place[41]),
    DPF_BYTE("AlarmColMin", place[42]),
    DPF_BYTE("AlarmColMax", place[43]),
    DPF_BYTE("PwrRowMin", place[44]),
    DPF_BYTE("PwrRowMax", place[45]),
    DPF_BYTE("PwrColMin", place[46]),
    DPF_BYTE("PwrColMax", place[47]),
    DPF_BYTE("PStateRowMin", place[48]),
    DPF_BYTE("PStateRowMax", place[49]),
    DPF_BYTE("PStateColMin", place[50]),
    DPF_BYTE("PStateColMax", place[51]),
    DPF_BYTE("ClockRowMin", place[52]),
    DPF_BYTE("ClockRowMax", place[53]),
    DPF_BYTE("ClockColMin", place[54]),
    DPF_BYTE("ClockColMax", place[55]),
    DPF_BYTE("DateRowMin", place[56]),
    DPF_BYTE("DateRowMax", place[57]),
    DPF_BYTE("DateColMin", place[58]),
    DPF_BYTE("DateColMax", place[59]),
    DPF_BYTE("AlarmNumRowMin", place[60]),
    DPF_BYTE("AlarmNumRowMax", place[61]),
    DPF_BYTE("AlarmNumColMin", place[62]),
    DPF_BYTE("AlarmNumColMax", place[63]),
    DPF_BYTE("MovieRowMin", place[64]),
    DPF_BYTE("MovieRowMax", place[65]),
    DPF_BYTE("MovieColMin", place[66]),
    DPF_BYTE("MovieColMax", place[67]),
    DPF_BYTE("CarlRowMin", place[68]),
    DPF_BYTE("CarlRowMax", place[69]),
    DPF_BYTE("CarlColMin", place[70]),
    DPF_BYTE("CarlColMax", place[71]),
    DPF_BYTE("CarlDateRowMin", place[72]),
    DPF_BYTE("CarlDateRowMax", place[73]),
    DPF_BYTE("CarlDateColMin", place[74]),
    DPF_BYTE("CarlDateColMax", place[75]),
    DPF_FLAG("MainMenuExitStyle", place[76]),
    DPF_BYTE("MainMenuExitPosition", place[77]),
    DPF_BYTE("MainMenuExitsubFun", place[78]),
    DPF_FLAG("ClockMenuEn", place[79]),
    DPF_BYTE("ClockMenuPosition", place[80]),
    DPF_BYTE("ClockMenusubFun", place[81]),
    DPF_FLAG("PhotoMenuEn", place[82]),
    DPF_BYTE("PhotoMenuPosition", place[83]),
    DPF_BYTE("PhotoMenusubFun", place[84]),
    DPF_FLAG("EBookMenuEn", place[85]),
    DPF_BYTE("EBookMenuPositon", place[86]),
    DPF_BYTE("EBookMenusubFun", place[87]),
    DPF_FLAG("SetMenuEn", place[88]),
    DPF_BYTE("SetMenuPositon", place[89]),
    DPF_BYTE("SetMenusubFun", place[90]),
    DPF_FLAG("TimeMenuExitStyle", place[91]),
    DPF_BYTE("TimeMenuExitPosition", place[92]),
    DPF_BYTE("TimeMenuExitsubFun", place[93]),
    DPF_FLAG("DisplayOptionEn", place[94]),
    DPF_BYTE("DisplayOptionPosition", place[95]),
    DPF_BYTE("DisplayOptionsubFun", place[96]),
    DPF_FLAG("SetTimeOptionEn", place[97]),
    DPF_BYTE("SetTimeOptionPosition", place[98]),
    DPF_BYTE("SetTimeOptionsubFun", place[99]),
    DPF_FLAG("OsdOptionEn", place[100]),
    DPF_BYTE("OsdOptionPosition", place[101]),
    DPF_BYTE("OsdOptionsubFun", place[102]),
    DPF_FLAG("StopWatchOptionEn", place[103]),
    DPF_BYTE("StopWatchOptionPosition", place[104]),
    DPF_BYTE("StopWatchOptionsubFun", place[105]),
    DPF_FLAG("AlarmOptionEn", place[106]),
    DPF_BYTE("AlarmOptionPosition", place[107]),
    DPF_BYTE("AlarmOptionsubFun", place[108]),
    DPF_FLAG("AutoOffOptionEn", place[109]),
    DPF_BYTE("AutoOffOptionPosition", place[110]),
    DPF_BYTE("AutoOffOptionsubFun", place[111]),
    DPF_FLAG("PhotoMenuExitStyle", place[112]),
    DPF_BYTE("PhotoMenuExitPositon", place[113]),
    DPF_BYTE("PhotoMenuExitsubFun", place[114]),
    DPF_FLAG("DeleteOneOptionEn", place[115]),
    DPF_BYTE("DeleteOneOptionPosition", place[116]),
    DPF_BYTE("DeleteOneOptionsubFun", place[117]),
    DPF_FLAG("DeleteAllOptionEn", place[118]),
    DPF_BYTE("DeleteAllOptionPosition", place[119]),
    DPF_BYTE("DeleteAllOptionsubFun", place[120]),
    DPF_FLAG("SlideOptionEn", place[121]),
    DPF_BYTE("SlideOptionPosition", place[122]),
    DPF_BYTE("SlideOptionsubFun", place[123]),
    DPF_FLAG("SettingMenuExitStyle", place[124]),
    DPF_BYTE("SettingMenuExitPosition", place[125]),
    DPF_BYTE("SettingMenuExitsubFun", place[126]),
    DPF_FLAG("ContrastOptionEn", place[127]),
    DPF_BYTE("ContrastOptionPosition", place[128]),
    DPF_BYTE("ContrastOptionsubFun", place[129]),
    DPF_FLAG("BacklightOptionEn", place[130]),
    DPF_BYTE("BacklightOptionPosition", place[131]),
    DPF_BYTE("BacklightOptionsubFun", place[132]),
    DPF_FLAG("WelcomeOptionEn", place[133]),
    DPF_BYTE("WelcomeOptionPosition", place[134]),
    DPF_BYTE("WelcomeOptionsubFun", place[135]),
    DPF_FLAG("AutoUsbOptionEn", place[136]),
    DPF_BYTE("AutoUsbOptionPosition", place[137]),
    DPF_BYTE("AutoUsbOptionsubFun", place[138]),
    DPF_FLAG("LauageSelOptionEn", place[139]),
    DPF_BYTE("LauageSelOptionPosition", place[140]),
    DPF_BYTE("LauageSelOptionsubFun", place[141]),
    DPF_FLAG("BeepOptionEn", place[142]),
    DPF_BYTE("BeepOptionPosition", place[143]),
    DPF_BYTE("BeepOptionsubFun", place[144]),
    DPF_FLAG("MenuL3ClkExitStyle", place[145]),
    DPF_BYTE("MenuL3ClkExitPosition", place[146]),
    DPF_BYTE("MenuL3ClkExitsubFun", place[147]),
    DPF_BYTE("DigitalClkPosition", place[148]),
    DPF_BYTE("DigitalClksubFun", place[149]),
    DPF_FLAG("CarlendarEn", place[150]),
    DPF_BYTE("CarlendarPosition", place[151]),
    DPF_BYTE("CarlendarsubFun", place[152]),
    DPF_FLAG("AnalogClockEn", place[153]),
    DPF_BYTE("AnalogClockPosition", place[154]),
    DPF_BYTE("AnalogClocksubFun", place[155]),
    DPF_FLAG("MenuL3WelcomeExitStyle", place[156]),
    DPF_BYTE("MenuL3WelcomeExitPosition", place[157]),
    DPF_BYTE("MenuL3WelcomeExitsubFun", place[158]),
    DPF_BYTE("WelcomeLogoPosition", place[159]),
    DPF_BYTE("WelcomeLogosubFun", place[160]),
    DPF_FLAG("WelcomeAnalogEn", place[161]),
    DPF_BYTE("WelcomeAnalogPosition", place[162]),
    DPF_BYTE("WelcomeAnalogsubFun", place[163]),
    DPF_FLAG("WelcomeDigitEn", place[164]),
    DPF_BYTE("WelComeDigitPosition", place[165]),
    DPF_BYTE("WelComeDigitsubFun", place[166]),
    DPF_TEXT("EbookTextPath", texts[0], 260),
    DPF_TEXT("PhotoPath", texts[1], 260),
    DPF_TEXT("MoviePath", texts[2], 260),
    DPF_TEXT("StartPicPath", texts[3], 260),
    DPF_TEXT("Lcd_Type", lcdType, 50),
};

}  // namespace

// The count comes from the array's size, so adding an entry needs no other edit. It gives 174
// entries: 169 integer ones naming 167 distinct places, and 5 text ones. The two repeated keys are
// read twice into the same place, and when written they are set twice to the same value.
const Tessor::schema::profile_t DpfProfileFields = {static_cast<int>(sizeof entries / sizeof entries[0]), entries};

// Returns the index of an integer key's slot in place. It searches this same table rather than a
// second list, so a key and its index cannot drift apart.
int dpfPlaceOf(const char* key)
{
    // find_if stops at the first match. For CarlendarEn and AnalogClockEn both entries name one
    // place, so the duplicates never change the answer. When nothing matches it returns the end
    // iterator.
    const Tessor::schema::profile_entry_t* entry =
        std::find_if(std::begin(entries), std::end(entries), [key](const Tessor::schema::profile_entry_t& e) {
            // Only integer entries count, and the name must match exactly, case included. A text
            // key such as PhotoPath, or a name cased differently, finds nothing and trips the
            // assert below.
            return e.type == PROFILE_INT && strcmp(e.key, key) == 0;
        });
    // The settings are bound to keys of this table only.
    TESSOR_ASSERT(entry != std::end(entries));
    // The slot index is the byte distance from the start of place, divided by the four bytes of
    // each int32_t slot. IdleVal at place[12] lies 48 bytes in, so 48 / 4 = 12.
    return static_cast<int>((entry->offset - offsetof(DpfProfileRecord, place)) / sizeof(int32_t));
}

}  // namespace Tessor::usb
