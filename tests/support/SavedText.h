// Text as an editor saves it in UTF-8 or UTF-16 with the byte-order mark:
// a station's files as an operator may hand them over.
#pragma once

#include <string>

namespace test_support {

enum class Saved { UTF8, UTF16LE, UTF16BE };

inline const char* savedName(Saved encoding)
{
    return encoding == Saved::UTF8 ? "UTF-8" : encoding == Saved::UTF16LE ? "UTF-16LE" : "UTF-16BE";
}

// The bytes of `text` saved in `encoding`, mark first; `marked` false leaves
// the mark out.
inline std::string savedAs(Saved encoding, const std::u16string& text, bool marked = true)
{
    std::string bytes;
    if (encoding == Saved::UTF8) {
        bytes = marked ? "\xEF\xBB\xBF" : "";
        for (size_t i = 0; i < text.size(); ++i) {
            char32_t point = text[i];
            if (point >= 0xD800 && point <= 0xDBFF && i + 1 < text.size()) {
                point = 0x10000 + ((point - 0xD800) << 10) + (text[++i] - 0xDC00);
            }
            if (point < 0x80) {
                bytes += static_cast<char>(point);
            } else if (point < 0x800) {
                bytes += static_cast<char>(0xC0 | (point >> 6));
                bytes += static_cast<char>(0x80 | (point & 0x3F));
            } else if (point < 0x10000) {
                bytes += static_cast<char>(0xE0 | (point >> 12));
                bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                bytes += static_cast<char>(0x80 | (point & 0x3F));
            } else {
                bytes += static_cast<char>(0xF0 | (point >> 18));
                bytes += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
                bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                bytes += static_cast<char>(0x80 | (point & 0x3F));
            }
        }
        return bytes;
    }
    const bool big = encoding == Saved::UTF16BE;
    for (const char16_t unit : marked ? u"\uFEFF" + text : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += big ? high : low;
        bytes += big ? low : high;
    }
    return bytes;
}

inline constexpr Saved SAVED_ENCODINGS[] = {Saved::UTF8, Saved::UTF16LE, Saved::UTF16BE};

}  // namespace test_support
