#include "core/CodePage.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace Tessor {

namespace {

constexpr const char* kNarrow = "GBK";
constexpr const char* kUtf8 = "UTF-8";

// One converter each way for the whole process, opened once and never
// closed: opening and closing one per call loads and unloads the C library's
// converter modules, which threads converting at once race on.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}

    // Converts the whole text, or gives an empty result and false when any
    // byte does not convert. An incomplete sequence at the end sets
    // `incomplete`; `stoppedAt` receives where the conversion stopped.
    bool convert(const std::string& text, std::string* out, bool* incomplete, size_t* stoppedAt = nullptr)
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            return false;
        }
        std::vector<char> in(text.begin(), text.end());
        std::vector<char> result(text.size() * 4 + 4);
        char* inPtr = in.data();
        size_t inLeft = in.size();
        char* outPtr = result.data();
        size_t outLeft = result.size();
        std::lock_guard<std::mutex> guard(m_lock);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        const size_t done = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (stoppedAt != nullptr) {
            *stoppedAt = in.size() - inLeft;
        }
        if (done == static_cast<size_t>(-1)) {
            if (incomplete != nullptr) {
                *incomplete = errno == EINVAL;
            }
            return false;
        }
        out->assign(result.data(), result.size() - outLeft);
        return true;
    }

private:
    std::mutex m_lock;
    iconv_t m_cd;
};

// The encoding of the locale the environment names for characters; the
// process's own locale is left as it is. A locale this machine lacks still
// names its encoding ("zh_CN.UTF-8"); none named is ASCII.
std::string terminalEncoding()
{
    if (const locale_t named = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        named != static_cast<locale_t>(nullptr)) {
        std::string encoding = nl_langinfo_l(CODESET, named);
        freelocale(named);
        return encoding;
    }
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        const std::string name = value;
        const size_t dot = name.find('.');
        return dot == std::string::npos ? "ANSI_X3.4-1968" : name.substr(dot + 1, name.find('@') - dot - 1);
    }
    return "ANSI_X3.4-1968";
}

struct Converters {
    Converter toUtf8{kUtf8, kNarrow};
    Converter fromUtf8{kNarrow, kUtf8};
    std::string terminal = terminalEncoding();
    Converter utf8ToTerminal{terminal.c_str(), kUtf8};
    Converter narrowToTerminal{terminal.c_str(), kNarrow};
};

Converters& converters()
{
    static Converters* both = new Converters();  // never destroyed: threads may convert during exit
    return *both;
}

// One byte that the code page cannot convert on its own but that is not
// refused outright is the first of two.
std::array<bool, 256> leadBytes()
{
    std::array<bool, 256> table{};
    for (int b = 0x80; b < 0x100; ++b) {
        std::string out;
        bool incomplete = false;
        converters().toUtf8.convert(std::string(1, static_cast<char>(b)), &out, &incomplete);
        table[b] = incomplete;
    }
    return table;
}

}  // namespace

bool CodePage::isLeadByte(unsigned char byte)
{
    static const std::array<bool, 256> table = leadBytes();
    return table[byte];
}

size_t CodePage::wholeCharacters(const std::string& text, size_t limit)
{
    size_t length = 0;
    while (length < text.size()) {
        const size_t step = isLeadByte(static_cast<unsigned char>(text[length])) && length + 1 < text.size() ? 2 : 1;
        if (length + step > limit) {
            break;
        }
        length += step;
    }
    return length;
}

std::string CodePage::toUtf8(const std::string& narrow)
{
    std::string out;
    return toUtf8(narrow, &out) ? out : narrow;
}

std::string CodePage::fromUtf8(const std::string& utf8)
{
    std::string out;
    return fromUtf8(utf8, &out) ? out : utf8;
}

bool CodePage::toUtf8(const std::string& narrow, std::string* utf8)
{
    return converters().toUtf8.convert(narrow, utf8, nullptr);
}

bool CodePage::fromUtf8(const std::string& utf8, std::string* narrow)
{
    return converters().fromUtf8.convert(utf8, narrow, nullptr);
}

std::string CodePage::toTerminal(const std::string& text)
{
    const auto trail = [](unsigned char b) { return b >= 0x40 && b != 0x7F && b != 0xFF; };
    std::string shown;
    size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            shown += text[at++];
            continue;
        }
        // A run of bytes beyond ASCII, its double-byte characters whole
        // (their second byte may be an ASCII one), is one piece of text.
        size_t end = at;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) {
            const bool pair = isLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() &&
                              trail(static_cast<unsigned char>(text[end + 1]));
            end += pair ? 2 : 1;
        }
        const std::string run = text.substr(at, end - at);
        std::string converted;
        if (converters().utf8ToTerminal.convert(run, &converted, nullptr) ||
            converters().narrowToTerminal.convert(run, &converted, nullptr)) {
            shown += converted;
        } else {
            shown += run;
        }
        at = end;
    }
    return shown;
}

std::string CodePage::unwritable(const std::string& utf8)
{
    std::string narrow;
    size_t at = 0;
    if (converters().fromUtf8.convert(utf8, &narrow, nullptr, &at)) {
        return std::string();
    }
    // The whole sequence its first byte announces, as far as the text goes.
    const unsigned char lead = static_cast<unsigned char>(utf8[at]);
    const size_t length = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return utf8.substr(at, length);
}

}  // namespace Tessor
