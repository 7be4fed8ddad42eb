/*
 * Checks a narrow label once, at construction, and keeps the first reason it cannot be a FAT
 * label. field() then lays the text into the fixed field, whole characters only, padded with
 * blanks.
 */
#include "schema/device/VolumeLabel.h"

#include <cstring>

#include "core/CodePage.h"

namespace Tessor::schema {

namespace {

// A zero byte would match this string's terminator in strchr, but it is caught as a control
// character first.
constexpr char kForbidden[] = "\"*+,./:;<=>?[\\]|";

// Bytes of the character that starts at `at`.
size_t characterBytes(const std::string& text, size_t at)
{
    // A lead byte that ends the text has no partner, so it counts as one byte and no loop steps
    // past the end.
    return CodePage::isLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

}  // namespace

VolumeLabel::VolumeLabel(const std::string& narrow) : m_text(narrow)
{
    std::string readable;
    if (!CodePage::toUtf8(m_text, &readable)) {
        m_refusal = "volume label is not a text of the code page (GBK)";
        m_fault = Fault::NOT_CODE_PAGE;
        return;
    }
    if (!m_text.empty() && m_text[0] == ' ') {
        m_refusal = "volume label \"" + readable + "\" starts with a blank";
        m_fault = Fault::LEADING_BLANK;
        return;
    }
    // Only single-byte characters are checked, since the second byte of a double-byte character
    // may equal a symbol listed above.
    for (size_t at = 0; at < m_text.size(); at += characterBytes(m_text, at)) {
        const char c = m_text[at];
        if (characterBytes(m_text, at) != 1) {
            continue;
        }
        const bool control = static_cast<unsigned char>(c) < 0x20;
        if (control || std::strchr(kForbidden, c) != nullptr) {
            const std::string shown = control ? "a control character" : "'" + std::string(1, c) + "'";
            m_refusal = "volume label \"" + readable + "\" holds " + shown + ", which FAT does not allow in a label";
            m_fault = control ? Fault::CONTROL_CHARACTER : Fault::FORBIDDEN_CHARACTER;
            m_forbidden = c;
            return;
        }
    }
}

std::string VolumeLabel::field() const
{
    // When one byte of room is left and the next character takes two, that character is dropped
    // and the resize pads the room with a blank.
    std::string bytes = m_text.empty() ? "NO NAME" : "";
    for (size_t at = 0; at < m_text.size();) {
        const size_t n = characterBytes(m_text, at);
        if (bytes.size() + n > BYTES) {
            break;
        }
        bytes.append(m_text, at, n);
        at += n;
    }
    bytes.resize(BYTES, ' ');
    return bytes;
}

}  // namespace Tessor::schema
