// A value an edit sets, with the way the station reads its key, which tells
// whether a line already holds it: a line that reads as the value keeps its
// bytes, whatever form it is written in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace Tessor::IO {

struct IniValue {
    enum class Reading {
        // The value whole, as GetPrivateProfileStringA gives it.
        TEXT,
        // The number GetPrivateProfileIntA takes from its start, 32 bits:
        // "0x1234" and "4660", "+7" and "07", "-1" and "4294967295" are
        // one value, and "64 ; pages" is 64.
        NUMBER,
    };

    explicit IniValue(std::string value, Reading how = Reading::TEXT) : text(std::move(value)), reading(how) {}

    // In the code page.
    std::string text;
    Reading reading = Reading::TEXT;
    // The reader keeps no more than this many bytes of a text (a record's
    // field): a longer value that starts with the text reads as it.
    size_t keptBytes = std::string::npos;
    // What the reader takes for a key its section lacks: a value that reads
    // so adds no key.
    std::optional<std::string> whenMissing;

    // Whether a key holding `read` (in the code page; none when the section
    // lacks it) reads as this value.
    [[nodiscard]] bool heldBy(const std::optional<std::string>& read) const;
};

}  // namespace Tessor::IO
