/*
 * Reads the number at the start of a value text and keeps both its full 64-bit magnitude and the
 * 32 bits the platform stores, with the span of the sign and digits so callers can replace them.
 */
#include "platform/ini/IniNumber.h"

#include <cctype>

namespace Tessor::IO {

IniNumber IniNumber::scan(std::string_view text, bool hex)
{
    IniNumber n;
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    n.begin = at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        n.negative = text[at] == '-';
        ++at;
    }
    unsigned base = 10;
    const std::string_view prefix = text.substr(at, 2);
    // "0x" switches to hex only when a hex digit follows, so "0x" alone reads as the digit 0, and
    // the scan stops at the 'x'.
    if (hex && (prefix == "0x" || prefix == "0X") && at + 2 < text.size() &&
        isxdigit(static_cast<unsigned char>(text[at + 2]))) {
        base = 16;
        at += 2;
    }
    for (; at < text.size(); ++at) {
        const int c = static_cast<unsigned char>(text[at]);
        unsigned digit;
        if (isdigit(c)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && isxdigit(c)) {
            digit = static_cast<unsigned>(tolower(c) - 'a' + 10);
        } else {
            break;
        }
        // Records overflow before the multiply; the magnitude itself keeps wrapping modulo 2^64.
        n.past64 = n.past64 || n.magnitude > (UINT64_MAX - digit) / base;
        n.magnitude = n.magnitude * base + digit;
        n.digits = true;
    }
    n.end = at;
    return n;
}

uint32_t IniNumber::bits() const
{
    const uint32_t value = static_cast<uint32_t>(magnitude);
    // The negation wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - value : value;
}

}  // namespace Tessor::IO
