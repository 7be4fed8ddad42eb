// Look-ups and text helpers of the device library.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/ByteOrder.h"
#include "platform/taval/Taval.h"
#include "platform/taval/Variant.h"

// A null name gives null without a lookup; otherwise the result points at the id inside the
// variant found.
const CHIPSET_NAME_T* usbDeviceFindChipSet(const char* name) {
    const Tessor::taval::Variant* v = name == nullptr ? nullptr : Tessor::taval::findVariant(name);
    return v == nullptr ? nullptr : &v->id;
}

// The hardware record of the variant with that chip-set number, or null when none has it.
const _HW_VERSION_T* usbDeviceFindHwVersion(int chipSet) {
    const Tessor::taval::Variant* v = Tessor::taval::findVariantByChipSet(chipSet);
    return v == nullptr ? nullptr : &v->hardware;
}

const char* usbDeviceFindEventName(int kind) {
    static const char* const kNames[] = {
        "HW_EVT_NONE",         "HW_EVT_PLUG_IN",     "HW_EVT_REMOVED", "HW_EVT_EJECTED",
        "HW_EVT_EJECT_FAILED", "HW_EVT_LAYER_READY", "HW_EVT_ERROR",   "HW_CMD_AFTER_PLUG_IN",
        "HW_EVT_UNKNOWN",      "HW_CMD_CLOSE_DEVICE", "HW_EVT_CANCEL",
    };
    // The table holds 11 names, so kinds 0 to 10 index it; -1 or 11 falls back to the unknown
    // name, which kind 8 also gets from the table.
    return kind >= 0 && kind < int(sizeof kNames / sizeof kNames[0]) ? kNames[kind] : "HW_EVT_UNKNOWN";
}

// Codes 0 to 3 have their own text; any other code, negative ones too, gets the general one.
const char* usbDeviceGetErrorInfo(int code) {
    switch (code) {
        case 0:
            return "no error";
        case 1:
            return "device does not answer";
        case 2:
            return "transfer failed";
        case 3:
            return "device reset by the host";
        default:
            return "device layer error";
    }
}

const char* deviceLayerVersionInfo() { return "Taval simulated device layer 1.0"; }

const char* getWindowsErrorMsg() {
    // One buffer per thread, overwritten by that thread's next call.
    thread_local char text[128];
    // errno is taken once, before snprintf could change it.
    const int error = errno;
    std::snprintf(text, sizeof text, "%s (%d)", std::strerror(error), error);
    return text;
}

// out needs room for 9 chars. Each of the four bytes becomes two digits, high nibble first, in the
// order Le32 stores them (b[0] first); a byte 0x3C gives "3C".
void hexInt2String(char* out, unsigned int value) {
    static const char kDigits[] = "0123456789ABCDEF";
    Tessor::Le32 bytes;
    bytes.set(value);
    for (int i = 0; i < 4; ++i) {
        const unsigned byte = bytes.b[i];
        out[2 * i] = kDigits[byte >> 4];
        out[2 * i + 1] = kDigits[byte & 0xF];
    }
    out[8] = '\0';
}

// Floor of the base-2 logarithm: 0 and 1 give 0, 8 gives 3, and 10 also gives 3 (10, 5, 2, 1).
int getNumberInExp(unsigned int n) {
    int e = 0;
    while (n > 1) {
        n >>= 1;
        ++e;
    }
    return e;
}
