/*
 * Decides how a UTF-8 host name is stored in a FAT directory and how names are compared. A name is
 * either a padded 8.3 form with case flags or a UTF-16 long name, and the file counts the
 * directory entries each choice takes. It gives reasons why a name cannot be held, or would not be
 * kept as given. All decoding goes through decoded in one shared C.UTF-8 locale, which also
 * decides what counts as UTF-8.
 */
#include "platform/taval/FatName.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "core/CeilDivide.h"
#include "core/PrintableText.h"
#include "platform/taval/UpcaseTable.h"

namespace Tessor::taval {

namespace {

constexpr uint64_t kLongNameUnits = 13;  // UTF-16 units of a name one long-name entry holds
// Case flags of a short entry marking its base and its extension as lower case.
constexpr uint8_t kLowerBase = 0x08;
constexpr uint8_t kLowerExtension = 0x10;

// The locale mtools runs in: its letter cases are the ones it folds names by.
locale_t utf8Locale()
{
    // Made once on the first call and shared by every later one.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

// `name` decoded, or empty when it is no UTF-8.
std::wstring decoded(const std::string& name)
{
    std::wstring out;
    std::mbstate_t state{};
    // The thread's locale is swapped in for mbrtowc and restored after the loop, so callers keep
    // their own.
    const locale_t previous = uselocale(utf8Locale());
    for (size_t at = 0; at < name.size();) {
        wchar_t c = 0;
        const size_t used = std::mbrtowc(&c, name.data() + at, name.size() - at, &state);
        // A zero return (an embedded NUL) and the error returns, which as size_t exceed what is
        // left, both empty the result, so one bad byte anywhere gives an empty string.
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

// One part of a short name (base or extension) kept as given, padded into
// `out`: plain ASCII a short name may hold, its letters of one case. Its
// case flag in `lower` when its letters are small.
bool shortPart(const std::string& part, char* out, size_t room, bool* lower)
{
    bool small = false;
    bool capital = false;
    for (const char c : part) {
        // The listed characters include '.', so a base holding another dot fails; an empty part
        // passes as all blanks.
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr) {
            return false;
        }
        small |= std::islower(static_cast<unsigned char>(c)) != 0;
        capital |= std::isupper(static_cast<unsigned char>(c)) != 0;
    }
    std::fill(out, out + room, ' ');
    // Stored in capitals whatever its case, so mixed case returns false and goes to a long name:
    // "ReadMe" fails, while "readme" passes with lower set.
    std::transform(part.begin(), part.end(), out, [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); });
    *lower = small;
    return !(small && capital);
}

// Names Windows takes for a device, whatever extension follows: the ports
// numbered by a digit or by a superscript one, two or three among them.
bool reservedDeviceName(const std::wstring& name)
{
    // Only the part before the first dot counts, with trailing blanks cut and ASCII letters
    // capitalised, so "com1.txt" and "COM1 " match while "COM0" does not.
    std::wstring base = name.substr(0, name.find(L'.'));
    base.erase(base.find_last_not_of(L' ') + 1);
    for (wchar_t& c : base) {
        c = c < 0x80 ? wchar_t(std::toupper(int(c))) : c;
    }
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$") {
        return true;
    }
    constexpr std::wstring_view superscripts = L"\u00B9\u00B2\u00B3";
    const bool port = base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0);
    return port && ((base[3] >= L'1' && base[3] <= L'9') || superscripts.find(base[3]) != std::wstring_view::npos);
}

// "U+1F600", the code point of `c`.
std::string codePoint(wchar_t c)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return text;
}

}  // namespace

std::optional<FatName::ShortForm> FatName::shortForm(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const std::string base = name.substr(0, dot);
    // Split at the last dot: "a.b.c" has base "a.b", which shortPart refuses, and ".profile" has
    // an empty base; "readme.txt" gives "README  TXT" with both case flags set.
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    ShortForm form{};
    bool lowerBase = false;
    bool lowerExtension = false;
    if (base.empty() || base.size() > 8 || extension.size() > 3 || !shortPart(base, form.bytes.data(), 8, &lowerBase) ||
        !shortPart(extension, form.bytes.data() + 8, 3, &lowerExtension)) {
        return std::nullopt;
    }
    form.caseFlags = uint8_t((lowerBase ? kLowerBase : 0) | (lowerExtension ? kLowerExtension : 0));
    return form;
}

std::u16string FatName::longName(const std::string& name)
{
    std::u16string units;
    for (const wchar_t c : decoded(name)) {
        // A code point past U+FFFF becomes a surrogate pair: U+1F600 gives v 0xF600, so 0xD800 +
        // 0x3D = 0xD83D, then 0xDC00 + 0x200 = 0xDE00. Text that is no UTF-8 gives no units.
        if (c > 0xFFFF) {
            const uint32_t v = uint32_t(c) - 0x10000;
            units += char16_t(0xD800 + (v >> 10));
            units += char16_t(0xDC00 + (v & 0x3FF));
        } else {
            units += char16_t(c);
        }
    }
    return units;
}

uint64_t FatName::directoryEntries(const std::string& name)
{
    if (shortForm(name)) {
        return 1;
    }
    // One short entry plus one long-name entry per 13 units, rounded up: a 20-unit name takes 3
    // entries, and a 13-unit name takes 2.
    return 1 + ceilDivide<uint64_t>(longName(name).size(), kLongNameUnits);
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
        // Every listed character is ASCII, so char(c) gives it back unchanged for the message.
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
               "): FAT long names can hold it, but mtools, which reads the copy back, cannot";
    }
    // Checked on the raw bytes, after the U+FFFF test, so a name failing both is refused for its
    // character first.
    const size_t kept = name.find_last_not_of(". ");
    if (kept == std::string::npos) {
        return "the volume drops trailing dots and blanks, and this name has nothing else";
    }
    if (kept + 1 < name.size()) {
        return "the volume drops trailing dots and blanks, so it would keep '" + printableLine(name) + "' as '" +
               printableLine(name.substr(0, kept + 1)) + "'";
    }
    if (reservedDeviceName(wide)) {
        // Quotes the name up to its first dot, the part that reservedDeviceName compared.
        return "'" + name.substr(0, name.find('.')) +
               "' is a reserved device name, which no entry of the volume may take, with an extension or without";
    }
    return {};
}

std::wstring FatName::volumeKey(const std::string& name)
{
    std::wstring key = decoded(name);
    // A name of only dots and blanks gives npos, and npos + 1 is 0, so the key becomes empty;
    // windowsKey trims the same way.
    key.erase(key.find_last_not_of(L". ") + 1);
    const locale_t locale = utf8Locale();
    for (wchar_t& c : key) {
        c = wchar_t(towlower_l(wint_t(c), locale));
    }
    return key;
}

std::u16string FatName::windowsKey(const std::string& name)
{
    std::u16string key = longName(name);
    key.erase(key.find_last_not_of(u". ") + 1);
    for (char16_t& unit : key) {
        unit = UpcaseTable::upper(unit);
    }
    return key;
}

bool FatName::isUtf8(const std::string& text)
{
    // decoded returns empty both for empty input and for bad input, so empty text is accepted here
    // explicitly.
    return text.empty() || !decoded(text).empty();
}

}  // namespace Tessor::taval
