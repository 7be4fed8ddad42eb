// How a settings or configuration file holds its text: in the station's code
// page (GBK) as it stands, or, as its byte-order mark tells, in UTF-8 or
// UTF-16. Text read from a marked file reaches the station in the code page
// and text written goes back in the file's own encoding, so a file keeps the
// encoding it was saved in.
#pragma once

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

    // One line of a file: its text (UTF-8 for a marked file, the bytes as
    // they stand for the code page), the line end it was written with
    // ("\r\n", "\n", a lone "\r", or none for a last line without one) and
    // why its bytes are no text of the encoding, empty when they are.
    struct Line {
        std::string text;
        std::string end;
        std::string fault;
    };

    // The lines of a whole file, its one leading mark left out. A mark
    // anywhere after it (a mark written twice, files joined) is a fault of
    // its line, as are bytes that are no text of the encoding.
    std::vector<Line> lines(std::string_view bytes) const;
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
    // Why one line's text is no text of the encoding; empty when it is.
    std::string faultOf(std::string_view line) const;

    Kind m_kind = Kind::CODE_PAGE;
};

}  // namespace Tessor::IO
