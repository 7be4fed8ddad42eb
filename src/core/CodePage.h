// The code page of every narrow text of the system (file names, device
// strings, e-book titles): GBK, code page 936. Conversions go through the
// C library's iconv.
#pragma once

#include <string>

namespace Tessor {

class CodePage {
public:
    // True when `byte` starts a double-byte character.
    static bool isLeadByte(unsigned char byte);
    // How many bytes of `text`'s start, at most `limit`, end where a
    // character ends: a cut there splits no double-byte character.
    static size_t wholeCharacters(const std::string& text, size_t limit);
    // GBK text to UTF-8 and back; a byte sequence that does not convert is
    // kept as it stands.
    static std::string toUtf8(const std::string& narrow);
    static std::string fromUtf8(const std::string& utf8);
    // The same, false when any part of the text does not convert.
    static bool toUtf8(const std::string& narrow, std::string* utf8);
    static bool fromUtf8(const std::string& utf8, std::string* narrow);
    // A text of the station as the user's terminal shows it: in the
    // encoding of the locale the environment names. Its code-page text and
    // the UTF-8 it joins (a host path, a character the code page cannot
    // write) are told apart run by run of the bytes beyond ASCII: a run
    // that is UTF-8 is taken as such, any other as the code page's, and one
    // that encoding cannot write stands as it is.
    static std::string toTerminal(const std::string& text);
    // The first character of UTF-8 text that the code page cannot write (or
    // the first bytes that are no UTF-8), to name in a refusal; empty when
    // the whole text converts.
    static std::string unwritable(const std::string& utf8);
};

}  // namespace Tessor
