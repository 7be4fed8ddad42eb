#include "platform/ini/IniText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/CodePage.h"
#include "platform/ini/IniNumber.h"
#include "platform/ini/RegularFile.h"

namespace Tessor::IO {

namespace {

const char* const BLANKS = " \t\r";

std::string_view trim(std::string_view text)
{
    const size_t begin = text.find_first_not_of(BLANKS);
    if (begin == std::string_view::npos) {
        return std::string_view();
    }
    return text.substr(begin, text.find_last_not_of(BLANKS) - begin + 1);
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool isHeader(std::string_view line)
{
    const std::string_view text = trim(line);
    return !text.empty() && text[0] == '[';
}

// The key and value of a key line, as parts of the line.
bool splitKeyLine(std::string_view line, std::string_view& key, std::string_view& value)
{
    const std::string_view text = trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '[') {
        return false;
    }
    const size_t equal = text.find('=');
    if (equal == std::string_view::npos) {
        return false;
    }
    key = trim(text.substr(0, equal));
    value = trim(text.substr(equal + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return true;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The reader takes the blanks at a value's ends and one pair of quotes
// around it off: a value that has such would lose them unless quoted.
bool needsQuotes(std::string_view value)
{
    const auto blank = [](char c) { return std::string_view(BLANKS).find(c) != std::string_view::npos; };
    return !value.empty() &&
           (blank(value.front()) || blank(value.back()) ||
            (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
}

// Where the value of a key line stands in it, as the reader takes it: past
// the first '=' and the blanks around the value, inside one pair of quotes
// around it. An empty value stands at the line's end.
struct ValueSpan {
    size_t begin;
    size_t end;
    bool quoted;
};

ValueSpan valueSpan(std::string_view line)
{
    const size_t begin = line.find_first_not_of(BLANKS, line.find('=') + 1);
    if (begin == std::string_view::npos) {
        return ValueSpan{line.size(), line.size(), false};
    }
    const size_t end = line.find_last_not_of(BLANKS) + 1;
    if (end - begin >= 2 && line[begin] == '"' && line[end - 1] == '"') {
        return ValueSpan{begin + 1, end - 1, true};
    }
    return ValueSpan{begin, end, false};
}

// The key line `line` holding `text` (the file's text) in place of its
// value: its indent, the key as spelled, the quotes, blanks and whatever
// follows a number (a comment the number reader stops at) stay as they were.
std::string changedLine(const std::string& line, const std::string& text, IniValue::Reading reading)
{
    const ValueSpan span = valueSpan(line);
    if (reading == IniValue::Reading::NUMBER) {
        const IniNumber old = IniNumber::scan(std::string_view(line).substr(span.begin, span.end - span.begin));
        if (old.digits) {
            std::string changed =
                line.substr(0, span.begin + old.begin) + text + line.substr(span.begin + old.end);
            // What followed may join the new digits (an "x1" behind a 0): then it goes.
            std::string_view key;
            std::string_view value;
            if (splitKeyLine(changed, key, value) && IniNumber::scan(value).bits() == IniNumber::scan(text).bits()) {
                return changed;
            }
        }
    }
    const bool quote = !span.quoted && needsQuotes(text);
    return line.substr(0, span.begin) + (quote ? "\"" + text + "\"" : text) + line.substr(span.end);
}

// Why `what` (a section, or a key with its section) cannot be read: `text`
// holds a character the code page cannot write.
std::string unwritableText(const std::string& what, const std::string& text)
{
    // A password is not shown, not even a character of it.
    const bool secret = strcasestr(what.c_str(), "password") != nullptr;
    return what + " holds " + (secret ? std::string("a character") : "'" + CodePage::unwritable(text) + "'") +
           ", which the GBK code page cannot write";
}

}  // namespace

bool IniText::readBytes(const std::string& path, bool& exists, std::string& bytes, struct stat* status)
{
    bytes.clear();
    std::string reason;
    bool missing = false;
    const int fd = openRegularFile(path, reason, &missing);
    exists = fd >= 0;
    if (!exists) {
        if (missing) {
            return true;
        }
        setIniError((path + ": " + reason).c_str());
        return false;
    }
    const bool read = (!status || fstat(fd, status) == 0) && readAll(fd, bytes);
    if (!read) {
        setIniError((path + ": " + strerror(errno)).c_str());
    }
    ::close(fd);
    return read;
}

void IniText::parse(const std::string& bytes)
{
    m_refusal.clear();
    m_encoding = TextEncoding::of(bytes);
    m_lines = m_encoding.lines(bytes);
    // New lines end as the file's first one does.
    m_lineEnd = m_lines.empty() || m_lines.front().end.empty() ? "\n" : m_lines.front().end;
    std::string section;
    bool inSection = false;
    for (size_t i = 0; i < m_lines.size() && m_refusal.empty(); ++i) {
        const std::string& line = m_lines[i].text;
        inSection = sectionHeader(line, section) || inSection;
        std::string_view key;
        std::string_view value;
        const bool keyed = splitKeyLine(line, key, value);
        const std::string number = "line " + std::to_string(i + 1);
        // A NUL byte first: it tells a UTF-16 file without its mark.
        if (line.find('\0') != std::string::npos) {
            m_refusal = number + " holds a NUL byte: this is no text file" +
                        (m_encoding.marked() ? "" : " (a UTF-16 file is read with its byte-order mark)");
        } else if (!m_lines[i].fault.empty()) {
            const std::string where = keyed && inSection ? " ([" + section + "] " + std::string(key) + ")" : "";
            m_refusal = number + where + " " + m_lines[i].fault;
        } else if (keyed && !inSection) {
            // No reader finds a key outside a section: the file is not as its
            // writer meant it, a header lost or never written.
            m_refusal = number + ": key '" + std::string(key) + "' stands above the file's first section header";
        }
    }
    if (!m_refusal.empty()) {
        m_lines.clear();
    }
    reindex();
}

std::string IniText::unreadable() const
{
    if (!m_refusal.empty() || !m_encoding.marked()) {
        return m_refusal;
    }
    std::string section;
    std::string narrow;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        std::string_view key;
        std::string_view value;
        std::string what;
        if (sectionHeader(m_lines[i].text, section)) {
            what = "[" + section + "]";
        } else if (splitKeyLine(m_lines[i].text, key, value)) {
            what = "[" + section + "] " + std::string(key);
        }
        if (what.empty() || m_encoding.toCodePage(m_lines[i].text, narrow)) {
            continue;
        }
        return "line " + std::to_string(i + 1) + ": " + unwritableText(what, m_lines[i].text);
    }
    return std::string();
}

bool IniText::fileText(const std::string& narrow, std::string& text) const
{
    if (m_encoding.fromCodePage(narrow, text)) {
        return true;
    }
    setIniError(("'" + narrow + "' is no text of the GBK code page").c_str());
    return false;
}

TextEncoding::Line IniText::newLine(const std::string& text) const
{
    return TextEncoding::Line{text, m_lineEnd, std::string()};
}

void IniText::reindex()
{
    m_sections.clear();
    m_names.clear();
    std::string name;
    std::string narrow;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (sectionHeader(m_lines[i].text, name)) {
            if (!name.empty() && m_encoding.toCodePage(name, narrow)) {
                m_names.push_back(narrow);
            }
            // Only the first section of a name is ever read.
            m_sections.try_emplace(lowerCase(name), i);
        }
    }
}

bool IniText::save(const std::string& path) const
{
    // The file behind a link is replaced, not the link.
    std::string target = path;
    struct stat old = {};
    bool exists = lstat(path.c_str(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr) {
            setIniError((path + ": " + strerror(errno)).c_str());
            return false;
        }
        target = resolved;
        exists = stat(target.c_str(), &old) == 0;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        setIniError((path + ": is not a regular file").c_str());
        return false;
    }
    const std::string text = bytes();
    std::string reason;
    if (!replaceFile(target, text.data(), text.size(), exists ? &old : nullptr, reason, nullptr, true)) {
        setIniError((path + ": " + reason).c_str());
        return false;
    }
    return true;
}

std::string IniText::bytes() const
{
    // Each line keeps its own end; one that had none and no longer ends the
    // file takes the file's.
    std::string lines;
    size_t size = 0;
    for (const TextEncoding::Line& line : m_lines) {
        size += line.text.size() + line.end.size() + m_lineEnd.size();
    }
    lines.reserve(size);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        lines += m_lines[i].text;
        lines += m_lines[i].end.empty() && i + 1 < m_lines.size() ? m_lineEnd : m_lines[i].end;
    }
    return m_encoding.bytes(lines);
}

bool IniText::sectionHeader(const std::string& line, std::string& name)
{
    const std::string_view text = trim(line);
    if (text.empty() || text[0] != '[') {
        return false;
    }
    const size_t close = text.find(']');
    name = trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

bool IniText::keyLine(const std::string& line, Entry& entry)
{
    std::string_view key;
    std::string_view value;
    if (!splitKeyLine(line, key, value)) {
        return false;
    }
    entry.key = key;
    entry.value = value;
    return true;
}

int IniText::findSection(const std::string& section) const
{
    std::string name;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (sectionHeader(m_lines[i].text, name) && sameName(name, section)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

size_t IniText::sectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < m_lines.size() && !isHeader(m_lines[i].text)) {
        ++i;
    }
    return i;
}

bool IniText::find(const std::string& section, const std::string& key, std::string& value, bool* quoted) const
{
    std::string sectionText;
    std::string keyText;
    if (!fileText(section, sectionText) || !fileText(key, keyText)) {
        return false;
    }
    const auto found = m_sections.find(lowerCase(sectionText));
    if (found == m_sections.end()) {
        return false;
    }
    std::string_view name;
    std::string_view text;
    for (size_t i = found->second + 1; i < m_lines.size() && !isHeader(m_lines[i].text); ++i) {
        if (splitKeyLine(m_lines[i].text, name, text) && sameName(name, keyText)) {
            if (!m_encoding.toCodePage(std::string(text), value)) {
                setIniError(unwritableText("[" + section + "] " + key, std::string(text)).c_str());
                return false;
            }
            if (quoted != nullptr) {
                *quoted = valueSpan(m_lines[i].text).quoted;
            }
            return true;
        }
    }
    return false;
}

bool IniText::setValue(const std::string& narrowSection, const std::string& narrowKey, const IniValue& value)
{
    std::string section;
    std::string key;
    std::string text;
    if (!fileText(narrowSection, section) || !fileText(narrowKey, key) || !fileText(value.text, text)) {
        return false;
    }
    const std::string line = key + "=" + (needsQuotes(text) ? "\"" + text + "\"" : text);
    int header = findSection(section);
    if (header < 0) {
        if (value.heldBy(std::nullopt)) {
            return true;
        }
        if (!m_lines.empty() && !trim(m_lines.back().text).empty()) {
            m_lines.push_back(newLine(std::string()));
        }
        m_lines.push_back(newLine("[" + section + "]"));
        m_lines.push_back(newLine(line));
        reindex();
        return true;
    }
    size_t end = sectionEnd(header);
    Entry entry;
    for (size_t i = header + 1; i < end; ++i) {
        if (keyLine(m_lines[i].text, entry) && sameName(entry.key, key)) {
            // A value the code page cannot hold reads as a missing key.
            std::string narrow;
            const bool readable = m_encoding.toCodePage(entry.value, narrow);
            if (!value.heldBy(readable ? std::optional<std::string>(narrow) : std::nullopt)) {
                m_lines[i].text = changedLine(m_lines[i].text, text, value.reading);
            }
            return true;
        }
    }
    if (value.heldBy(std::nullopt)) {
        return true;
    }
    // New keys go after the section's last non-blank line, before the gap
    // that separates it from the next section.
    size_t at = end;
    while (at > static_cast<size_t>(header) + 1 && trim(m_lines[at - 1].text).empty()) {
        --at;
    }
    m_lines.insert(m_lines.begin() + static_cast<long>(at), newLine(line));
    reindex();
    return true;
}

void IniText::removeKey(const std::string& narrowSection, const std::string& narrowKey)
{
    std::string section;
    std::string key;
    if (!fileText(narrowSection, section) || !fileText(narrowKey, key)) {
        return;
    }
    int header = findSection(section);
    if (header < 0) {
        return;
    }
    Entry entry;
    for (size_t i = header + 1; i < sectionEnd(header);) {
        if (keyLine(m_lines[i].text, entry) && sameName(entry.key, key)) {
            m_lines.erase(m_lines.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    reindex();
}

void IniText::removeSection(const std::string& narrowSection)
{
    std::string section;
    if (!fileText(narrowSection, section)) {
        return;
    }
    for (int header = findSection(section); header >= 0; header = findSection(section)) {
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + static_cast<long>(sectionEnd(header)));
    }
    reindex();
}

}  // namespace Tessor::IO
