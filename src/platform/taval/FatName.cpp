#include "platform/taval/FatName.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cwchar>

#include "core/CeilDivide.h"
#include "core/PrintableText.h"

namespace Tessor::taval {

namespace {

constexpr uint64_t kLongNameUnits = 13;  // UTF-16 units of a name one long-name entry holds

// The locale the copy tool runs in: its letter cases are the ones it uses.
locale_t utf8Locale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

// The characters of code page 850 beyond ASCII, by byte; opened once, as
// threads copying at once would race on opening converters.
const std::array<wchar_t, 128>& codePage850()
{
    static const std::array<wchar_t, 128> table = [] {
        std::array<wchar_t, 128> characters{};
        iconv_t cd = iconv_open("WCHAR_T", "CP850");
        for (size_t b = 0; cd != iconv_t(-1) && b < characters.size(); ++b) {
            char in = char(0x80 + b);
            wchar_t out = 0;
            char* inPtr = &in;
            char* outPtr = reinterpret_cast<char*>(&out);
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            characters[b] = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) ? out : 0;
        }
        if (cd != iconv_t(-1)) {
            iconv_close(cd);
        }
        return characters;
    }();
    return table;
}

bool inCodePage850(wchar_t c)
{
    const auto& high = codePage850();
    return c < 0x80 || std::find(high.begin(), high.end(), c) != high.end();
}

// `name` decoded, or empty when it is no UTF-8.
std::wstring decoded(const std::string& name)
{
    std::wstring out;
    std::mbstate_t state{};
    const locale_t previous = uselocale(utf8Locale());
    for (size_t at = 0; at < name.size();) {
        wchar_t c = 0;
        const size_t used = std::mbrtowc(&c, name.data() + at, name.size() - at, &state);
        if (used == 0 || used > name.size() - at) {
            out.clear();
            break;
        }
        out += c;
        at += used;
    }
    uselocale(previous);
    return out;
}

// One part of a short name (base or extension) kept as given: its letters
// of one case, its capitals in code page 850.
bool shortPart(const std::wstring& part)
{
    const locale_t locale = utf8Locale();
    bool lower = false;
    bool upper = false;
    for (const wchar_t c : part) {
        lower |= iswlower_l(wint_t(c), locale) != 0;
        upper |= iswupper_l(wint_t(c), locale) != 0;
        if (c < 0x20 || std::wcschr(L" \"*+,./:;<=>?[\\]|", c) != nullptr ||
            !inCodePage850(wchar_t(towupper_l(wint_t(c), locale)))) {
            return false;
        }
    }
    return !(lower && upper);
}

bool shortNameAlone(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    const std::wstring base = name.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
    return utf8Locale() != locale_t(nullptr) && !base.empty() && base.size() <= 8 && extension.size() <= 3 &&
           shortPart(base) && shortPart(extension);
}

// Names the volume's readers take for a device, whatever extension follows.
bool reservedDeviceName(const std::wstring& name)
{
    std::wstring base = name.substr(0, name.find(L'.'));
    base.erase(base.find_last_not_of(L' ') + 1);
    for (wchar_t& c : base) {
        c = c < 0x80 ? wchar_t(std::toupper(int(c))) : c;
    }
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") {
        return true;
    }
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
}

// "U+1F600", the code point of `c`.
std::string codePoint(wchar_t c)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return text;
}

}  // namespace

bool FatName::shortNameBeyondAscii(const std::string& name)
{
    const std::wstring wide = decoded(name);
    return shortNameAlone(wide) && std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c >= 0x80; });
}

uint64_t FatName::directoryEntries(const std::string& name)
{
    const std::wstring wide = decoded(name);
    if (shortNameAlone(wide)) {
        return 1;
    }
    // Characters beyond U+FFFF take two units.
    const uint64_t units = wide.empty() ? name.size()
                                        : wide.size() + uint64_t(std::count_if(wide.begin(), wide.end(),
                                                                               [](wchar_t c) { return c > 0xFFFF; }));
    return 1 + ceilDivide<uint64_t>(units, kLongNameUnits);
}

std::string FatName::whyNotHeld(const std::string& name)
{
    if (!isUtf8(name)) {
        return "its name is no UTF-8 text, which FAT names cannot hold";
    }
    for (const wchar_t c : decoded(name)) {
        if (c < 0x20) {
            return "its name holds the control character " + printableLine(std::string(1, char(c))) +
                   ", which FAT names cannot hold";
        }
        if (std::wcschr(L"\"*/:<>?\\|", c) != nullptr) {
            return std::string("its name holds '") + char(c) + "', which FAT names cannot hold";
        }
    }
    return {};
}

std::string FatName::whyNotKept(const std::string& name)
{
    const std::wstring wide = decoded(name);
    if (const auto beyond = std::find_if(wide.begin(), wide.end(), [](wchar_t c) { return c > 0xFFFF; });
        beyond != wide.end()) {
        return "its name holds a character beyond U+FFFF (" + codePoint(*beyond) +
               "): FAT long names can hold it, but the copy tool cannot store it";
    }
    const size_t kept = name.find_last_not_of(". ");
    if (kept == std::string::npos) {
        return "the volume drops trailing dots and blanks, and this name has nothing else";
    }
    if (kept + 1 < name.size()) {
        return "the volume drops trailing dots and blanks, so it would keep '" + printableLine(name) + "' as '" +
               printableLine(name.substr(0, kept + 1)) + "'";
    }
    if (reservedDeviceName(wide)) {
        return "'" + name.substr(0, name.find('.')) +
               "' is a reserved device name, which no entry of the volume may take, with an extension or without";
    }
    return {};
}

std::wstring FatName::volumeKey(const std::string& name)
{
    std::wstring key = decoded(name);
    key.erase(key.find_last_not_of(L". ") + 1);
    const locale_t locale = utf8Locale();
    for (wchar_t& c : key) {
        c = wchar_t(towupper_l(wint_t(c), locale));
    }
    return key;
}

bool FatName::isUtf8(const std::string& text)
{
    return text.empty() || !decoded(text).empty();
}

}  // namespace Tessor::taval
