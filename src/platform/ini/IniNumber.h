// The number at the start of a value as the platform reads it: blanks, a
// sign, then decimal digits or "0x" and hexadecimal ones; whatever follows
// is not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Tessor::IO {

struct IniNumber {
    bool negative = false;
    bool digits = false;
    uint64_t magnitude = 0;  // modulo 2^64
    bool past64 = false;     // the digits name more than 64 bits
    // Where the sign or first digit stands, and one past the last digit.
    size_t begin = 0;
    size_t end = 0;

    // `hex`: "0x" introduces hexadecimal digits.
    static IniNumber scan(std::string_view text, bool hex = true);
    // The 32 bits the platform keeps, wrapped as it wraps them.
    uint32_t bits() const;
};

}  // namespace Tessor::IO
