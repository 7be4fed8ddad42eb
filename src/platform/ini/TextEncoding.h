// How a settings or configuration file holds its text: in the station's code
// page (GBK) as it stands, or, as its byte-order mark tells, in UTF-8 or
// UTF-16. Text read from a marked file reaches the station in the code page
// and text written goes back in the file's own encoding, so a file keeps the
// encoding it was saved in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tessor::IO {

class TextEncoding {
public:
    // The code page: the encoding of a file without a mark, or not yet made.
    TextEncoding() = default;
    // The encoding `bytes`, a whole file, announce by their mark.
    static TextEncoding of(std::string_view bytes);

    bool marked() const { return m_kind != Kind::CODE_PAGE; }
    // For messages: "UTF-8", "UTF-16LE", "UTF-16BE" or "GBK".
    const char* name() const;

    // The lines of a whole file, its mark left out, each up to its line feed
    // (a carriage return before the feed stays), as the file's text: UTF-8
    // for a marked file, the bytes as they stand for the code page. A line
    // whose bytes are no text of the encoding is none.
    std::vector<std::optional<std::string>> lines(std::string_view bytes) const;
    // The whole file holding `text` (the file's text, as `lines` gives it),
    // mark first.
    std::string bytes(const std::string& text) const;

    // The file's text in the code page and back; false when a character has
    // no place in the other.
    [[nodiscard]] bool toCodePage(const std::string& text, std::string& narrow) const;
    [[nodiscard]] bool fromCodePage(const std::string& narrow, std::string& text) const;

private:
    enum class Kind { CODE_PAGE, UTF8, UTF16LE, UTF16BE };
    explicit TextEncoding(Kind kind) : m_kind(kind) {}
    // The bytes of the mark.
    std::string_view mark() const;

    Kind m_kind = Kind::CODE_PAGE;
};

}  // namespace Tessor::IO
