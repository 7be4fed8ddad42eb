#include "core/PrintableText.h"

#include <cstdio>

namespace Tessor {

namespace {

// `shown` is a function object, not a pointer: it is asked of every byte of
// every log line.
template <class Shown>
void appendEscaped(std::string& out, std::string_view text, Shown shown)
{
    // Shown stretches go in whole: a log line is made for every record.
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto b = static_cast<unsigned char>(text[at]);
        if (shown(b)) {
            continue;
        }
        out.append(text, from, at - from);
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02X", b);
        out += code;
        from = at + 1;
    }
    out.append(text, from, text.size() - from);
}

template <class Shown>
std::string escaped(std::string_view text, Shown shown)
{
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text, shown);
    return out;
}

constexpr auto shownInLine = [](unsigned char b) { return b >= 0x20 && b != 0x7F; };

}  // namespace

std::string printableText(const std::string& text) {
    // A backslash is escaped too, so no file name passes for an escape.
    return escaped(text, [](unsigned char b) { return b >= 0x20 && b < 0x7F && b != '\\'; });
}

std::string printableExcerpt(const std::string& text) {
    constexpr size_t kShown = 64;
    if (text.size() <= kShown) {
        return printableText(text);
    }
    return printableText(text.substr(0, kShown)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string printableLine(const std::string& text) { return escaped(text, shownInLine); }

void appendPrintableLine(std::string& out, std::string_view text) { appendEscaped(out, text, shownInLine); }

}  // namespace Tessor
