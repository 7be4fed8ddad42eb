/*
 * Describes the integer keys of an MP3 player profile section for the shared profile decoder. Each
 * key maps to one 32-bit place of the device's record and carries the largest value it may take.
 * Mp3ProfileFields wraps the entry array together with its count. The macros keep every entry's
 * offset, type and size uniform, so each line varies only in its key, place and range.
 */
#include "usb/profile/Mp3ProfileRecord.h"

namespace Tessor::usb {

namespace {

using Tessor::schema::PROFILE_INT;

// The values each key takes, from the field of the device's record it is
// packed into: the switches one bit, "w" fields 16 bits, the others a byte.
#define MP3_KEY(key, place, max) {key, (place) * sizeof(int32_t), PROFILE_INT, 4, 0, max}
// MP3_KEY turns a place into a byte offset of place times four, so place 21 lies at byte 84; every
// entry is PROFILE_INT with size 4.
#define MP3_SWITCH(key, place) MP3_KEY(key, place, 1)
// Byte keys top out at 255 and word keys at 65535, the largest values their widths can hold.
#define MP3_BYTE(key, place) MP3_KEY(key, place, 0xFF)
#define MP3_WORD(key, place) MP3_KEY(key, place, 0xFFFF)

// "bBufNum" stands three times in the section and names one place.
const Tessor::schema::profile_entry_t entries[] = {
    MP3_SWITCH("NandEn", 0),
    MP3_SWITCH("CardEn", 1),
    MP3_SWITCH("LcmEn", 2),
    MP3_SWITCH("FmEn", 3),
    MP3_SWITCH("RecEn", 4),
    MP3_SWITCH("KeyEn", 5),
    MP3_SWITCH("SpiEn", 6),
    MP3_SWITCH("TwiEn", 7),
    MP3_BYTE("bDecStaBufNum", 8),
    MP3_BYTE("bDecUseBufNum", 9),
    MP3_BYTE("bBufMsk", 10),
    MP3_BYTE("bBufSize", 11),
    MP3_BYTE("bBGPlay", 12),
    MP3_BYTE("bShiftNum", 13),
    MP3_BYTE("bQuanMode", 14),
    MP3_BYTE("bLeftEn", 15),
    MP3_BYTE("bRightEn", 16),
    MP3_BYTE("bClkPin", 17),
    MP3_BYTE("bInClkInv", 18),
    MP3_BYTE("bLowPowr", 19),
    MP3_BYTE("bDetMode", 20),
    MP3_WORD("wCmdRetry", 21),
    MP3_BYTE("bWorkClk", 22),
    MP3_BYTE("bSdcBusWide", 23),
    MP3_BYTE("bSdcStaBufNum", 24),
    MP3_BYTE("bSdcUseBufNum", 25),
    MP3_BYTE("bBufNum", 43),
    MP3_BYTE("bSsPulseLow", 27),
    MP3_BYTE("bClkDivide", 28),
    MP3_BYTE("bClkParit", 29),
    MP3_BYTE("bSpmCsSel", 30),
    MP3_WORD("wProgLen", 31),
    MP3_BYTE("bMLsbMsb", 32),
    MP3_BYTE("bMClkPhase", 33),
    MP3_BYTE("bDevType", 34),
    MP3_BYTE("bBufNum", 43),
    MP3_BYTE("bProgLen", 36),
    // Its default, 15000, travels as its low byte.
    MP3_WORD("bClkDiv", 37),
    MP3_WORD("wProgTime", 38),
    MP3_BYTE("bBusType", 39),
    MP3_BYTE("bLcmBusWide", 40),
    MP3_BYTE("bClkCyl", 41),
    MP3_BYTE("bCsSel", 42),
    MP3_BYTE("bBufNum", 43),
    MP3_BYTE("bKeyMODE0", 44),
    MP3_BYTE("bKeyMODE1", 45),
    MP3_BYTE("bKeyMODE2", 46),
    MP3_BYTE("bKeyNEXT0", 47),
    MP3_BYTE("bKeyNEXT1", 48),
    MP3_BYTE("bKeyNEXT2", 49),
    MP3_BYTE("bKeyPREV0", 50),
    MP3_BYTE("bKeyPREV1", 51),
    MP3_BYTE("bKeyPREV2", 52),
    MP3_BYTE("bKeyVOLD0", 53),
    MP3_BYTE("bKeyVOLD1", 54),
    MP3_BYTE("bKeyVOLD2", 55),
    MP3_BYTE("bKeyVOLU0", 56),
    MP3_BYTE("bKeyVOLU1", 57),
    MP3_BYTE("bKeyVOLU2", 58),
    MP3_BYTE("bBATData0", 59),
    MP3_BYTE("bBATData1", 60),
    MP3_BYTE("bBATData2", 61),
    MP3_BYTE("bBATData3", 62),
    MP3_BYTE("bKeyValid", 63),
    MP3_BYTE("bKeyDelicacy", 64),
    MP3_BYTE("bShortTime", 65),
    MP3_BYTE("bLongTime", 66),
    MP3_BYTE("bLedMode", 67),
};

}  // namespace

// The count comes from the array's size, so adding or removing entries needs no other edit; the
// table points at the anonymous array, which lives for the whole program.
const Tessor::schema::profile_t Mp3ProfileFields = {static_cast<int>(sizeof entries / sizeof entries[0]), entries};

}  // namespace Tessor::usb
