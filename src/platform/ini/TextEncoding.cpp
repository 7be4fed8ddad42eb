/*
 * Finds a settings file's encoding from its leading byte-order mark, splits its bytes into lines
 * with their endings and a fault text each, and turns edited text back into the file's bytes. When
 * marked() holds, lines are UTF-8 inside, UTF-16 being converted on the way in and out, and
 * toCodePage and fromCodePage convert through CodePage; otherwise lines stay code-page bytes and
 * pass through those two unchanged. An empty fault text means the line is sound.
 */
#include "platform/ini/TextEncoding.h"

#include <algorithm>
#include <optional>

#include "core/CodePage.h"

namespace Tessor::IO {

namespace {

constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_MARK = "\xFF\xFE";
constexpr std::string_view UTF16BE_MARK = "\xFE\xFF";
constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr char32_t MARK = 0xFEFF;
const char* const MARK_FAULT = "holds a byte-order mark after the file's start (a mark written twice, or files joined)";

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The code point of UTF-8 text at `at`, which then stands past it; none for
// bytes that are no UTF-8 (overlong forms and surrogates among them).
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // The bytes a lead byte announces, its own bits and the least point
    // that needs that many.
    struct Form {
        unsigned char mask;
        unsigned char lead;
        size_t length;
        char32_t least;
    };
    // Bytes 0x80 to 0xBF, a continuation with no lead, and 0xF8 upward match no form and fail
    // below.
    static constexpr Form FORMS[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& candidate : FORMS) {
        if ((lead & candidate.mask) == candidate.lead) {
            form = &candidate;
        }
    }
    if (form == nullptr) {
        return std::nullopt;
    }
    const size_t length = form->length;
    char32_t point = lead & static_cast<unsigned char>(~form->mask);
    // A sequence cut off by the end of the text fails instead of reading past it.
    if (text.size() - at < length) {
        return std::nullopt;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // E.g. C3 A9: the lead leaves 0x03, the next byte adds its low six bits 0x29, giving 0xE9.
        point = (point << 6) | (next & 0x3F);
    }
    // The least point refuses overlong forms: C0 80 decodes to 0, below 0x80. Leads F5 to F7 pass
    // the form check but give points above 0x10FFFF.
    if (point < form->least || point > 0x10FFFF || isSurrogate(point)) {
        return std::nullopt;
    }
    at += length;
    return point;
}

bool isUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        if (!nextCodePoint(text, at)) {
            return false;
        }
    }
    return true;
}

// Writes a point as one to four bytes by its range, e.g. 0xE9 as C3 A9; a surrogate goes out in
// the three-byte form, which nextCodePoint then refuses.
void appendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// UTF-16 code units in either byte order.
class Utf16 {
public:
    explicit Utf16(bool bigEndian) : m_bigEndian(bigEndian) {}

    char32_t unitAt(std::string_view bytes, size_t at) const
    {
        const unsigned char first = static_cast<unsigned char>(bytes[at]);
        const unsigned char second = static_cast<unsigned char>(bytes[at + 1]);
        // E.g. bytes 41 00 read as 0x0041 little-endian and 0x4100 big-endian.
        return m_bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
    }

    void append(std::string& out, char32_t unit) const
    {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += m_bigEndian ? high : low;
        out += m_bigEndian ? low : high;
    }

    // `bytes` as UTF-8. A unit that is no text (a lone surrogate, half a
    // unit at the end) stays bytes that are no UTF-8, for the line's check.
    std::string toUtf8(std::string_view bytes) const
    {
        std::string text;
        size_t at = 0;
        for (; bytes.size() - at >= 2; at += 2) {
            const char32_t unit = unitAt(bytes, at);
            // A high surrogate followed by a low one joins into one point: D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600.
            if (unit >= 0xD800 && unit <= 0xDBFF && bytes.size() - at >= 4) {
                const char32_t low = unitAt(bytes, at + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    at += 2;
                    appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            appendUtf8(text, unit);
        }
        if (at < bytes.size()) {
            text += '\xFF';
        }
        return text;
    }

    std::string bytes(const std::string& text) const
    {
        std::string out;
        for (size_t at = 0; at < text.size();) {
            std::optional<char32_t> point = nextCodePoint(text, at);
            if (!point) {
                // Only text the file gave or the code page converted is
                // written, which is UTF-8 throughout.
                point = REPLACEMENT;
                ++at;
            }
            // Points past 16 bits go out as a surrogate pair: 0x1F600 gives D83D then DE00.
            if (*point >= 0x10000) {
                append(out, 0xD800 + ((*point - 0x10000) >> 10));
                append(out, 0xDC00 + ((*point - 0x10000) & 0x3FF));
            } else {
                append(out, *point);
            }
        }
        return out;
    }

private:
    bool m_bigEndian;
};

}  // namespace

TextEncoding TextEncoding::of(std::string_view bytes)
{
    // The three marks differ in their first byte, so at most one matches; bytes with none give a
    // default-constructed encoding.
    for (const Kind kind : {Kind::UTF8, Kind::UTF16LE, Kind::UTF16BE}) {
        if (bytes.starts_with(TextEncoding(kind).mark())) {
            return TextEncoding(kind);
        }
    }
    return TextEncoding();
}

std::string_view TextEncoding::mark() const
{
    switch (m_kind) {
    case Kind::UTF8: return UTF8_MARK;
    case Kind::UTF16LE: return UTF16LE_MARK;
    case Kind::UTF16BE: return UTF16BE_MARK;
    case Kind::CODE_PAGE: break;
    }
    return std::string_view();
}

const char* TextEncoding::name() const
{
    switch (m_kind) {
    case Kind::UTF8: return "UTF-8";
    case Kind::UTF16LE: return "UTF-16LE";
    case Kind::UTF16BE: return "UTF-16BE";
    case Kind::CODE_PAGE: break;
    }
    return "GBK";
}

std::string TextEncoding::faultOf(std::string_view line) const
{
    // The file's own mark was cut off before splitting, so a U+FEFF still found in a line is a
    // second one.
    if (marked()) {
        for (size_t at = 0; at < line.size();) {
            const std::optional<char32_t> point = nextCodePoint(line, at);
            if (!point) {
                return std::string("is no ") + name() + " text";
            }
            if (*point == MARK) {
                return MARK_FAULT;
            }
        }
        return std::string();
    }
    // A line of ASCII bytes alone is sound in the code page and needs no further check.
    if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::string();
    }
    // A mark is looked for where a character starts, not inside one.
    for (size_t at = 0; at < line.size(); at += CodePage::isLeadByte(static_cast<unsigned char>(line[at])) ? 2 : 1) {
        for (const Kind kind : {Kind::UTF8, Kind::UTF16LE, Kind::UTF16BE}) {
            if (line.substr(at).starts_with(TextEncoding(kind).mark())) {
                return MARK_FAULT;
            }
        }
    }
    std::string text;
    // A line the code page cannot convert is reported, and when it is valid UTF-8 the text adds
    // that such a file needs its mark.
    if (!CodePage::toUtf8(std::string(line), &text)) {
        return std::string("is no ") + name() + " text" +
               (isUtf8(line) ? " (a UTF-8 file is read with its byte-order mark)" : "");
    }
    return std::string();
}

std::vector<TextEncoding::Line> TextEncoding::lines(std::string_view bytes) const
{
    // min keeps substr within bytes shorter than the mark.
    const std::string_view body = bytes.substr(std::min(bytes.size(), mark().size()));
    const bool utf16 = m_kind == Kind::UTF16LE || m_kind == Kind::UTF16BE;
    const std::string converted = utf16 ? Utf16(m_kind == Kind::UTF16BE).toUtf8(body) : std::string();
    const std::string_view text = utf16 ? std::string_view(converted) : body;
    // CRLF, LF and a lone CR each end a line, mixed as an editor left them.
    std::vector<Line> lines;
    lines.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    // E.g. "a\r\nb\rc" gives "a" ending "\r\n", "b" ending "\r" and "c" with an empty ending; a
    // final line break opens no empty last line, and empty bytes give no lines.
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const size_t endLength = end == text.size() ? 0 : text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        Line line{std::string(text.substr(start, end - start)), std::string(text.substr(end, endLength)), std::string()};
        line.fault = faultOf(line.text);
        lines.push_back(std::move(line));
        start = end + endLength;
    }
    return lines;
}

std::string TextEncoding::bytes(const std::string& text) const
{
    // A code-page encoding has no mark, so its text is returned as it stands.
    std::string bytes(mark());
    if (m_kind == Kind::UTF16LE || m_kind == Kind::UTF16BE) {
        return bytes + Utf16(m_kind == Kind::UTF16BE).bytes(text);
    }
    return bytes.empty() ? text : bytes + text;
}

bool TextEncoding::toCodePage(const std::string& text, std::string& narrow) const
{
    // Unmarked lines already hold code-page bytes; a marked file's UTF-8 text must convert and can
    // fail.
    if (!marked()) {
        narrow = text;
        return true;
    }
    return CodePage::fromUtf8(text, &narrow);
}

bool TextEncoding::fromCodePage(const std::string& narrow, std::string& text) const
{
    if (!marked()) {
        text = narrow;
        return true;
    }
    return CodePage::toUtf8(narrow, &text);
}

}  // namespace Tessor::IO
