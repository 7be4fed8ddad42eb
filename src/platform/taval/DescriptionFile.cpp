/*
 * Reads a small INI-style description into a flat map whose keys join section and key with a dot,
 * so "[Device]" followed by "Chips = 2" is stored as "Device.Chips" with value "2". load clears
 * the map and records the path before reading, so a failed load leaves the map empty. get and set
 * work on that map, and save writes it back. refusal builds messages naming the path given to the
 * last load.
 */
#include "platform/taval/DescriptionFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/PrintableText.h"
#include "platform/ini/RegularFile.h"
#include "platform/taval/FileTransfer.h"

namespace Tessor::taval {

namespace {
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
// Far beyond any description: a larger file is no description.
constexpr off_t kLargestFile = 1 << 20;

// The whole file, which must be a regular file: a FIFO or a device named
// by mistake is refused rather than waited on.
bool readText(const std::string& path, std::string* text, std::string* error) {
    std::string reason;
    const int fd = IO::openRegularFile(path, reason);
    if (fd < 0) {
        *error = printableText(path) + ": " + reason;
        return false;
    }
    struct stat st {};
    errno = 0;
    // errno is cleared first so that after a failed fstat or short read it holds that call's
    // error, and it stays zero when only the size is refused; the message at the end is chosen by
    // it.
    bool read = ::fstat(fd, &st) == 0 && st.st_size <= kLargestFile;
    if (read) {
        text->resize(size_t(st.st_size));
        const size_t got = readAt(fd, text->data(), text->size(), 0);
        // A file cut meanwhile reads short without an error.
        read = got == text->size() || errno == 0;
        text->resize(got);
    }
    ::close(fd);
    if (!read) {
        *error = printableText(path) + ": " +
                 (errno != 0 ? std::strerror(errno) : "holds " + std::to_string(st.st_size) +
                                                          " bytes, too many for a device description");
    }
    return read;
}

// Drops blanks, tabs and carriage returns at both ends, so CRLF files parse: " a = b\r" becomes "a
// = b", and a line of only these becomes empty.
std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return "";
    }
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
}  // namespace

bool DescriptionFile::load(const std::string& path, std::string* error) {
    m_path = path;
    m_values.clear();
    std::string text;
    if (!readText(path, &text, error)) {
        return false;
    }
    std::istringstream in(text);
    std::string line;
    std::string section;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Editors on other systems begin the file with a byte-order mark.
        if (number == 1 && line.rfind(kByteOrderMark, 0) == 0) {
            line.erase(0, sizeof kByteOrderMark - 1);
        }
        const std::string t = trim(line);
        // A ';' or '#' only starts a comment at the start of a line; after a value it stays part
        // of that value.
        if (t.empty() || t[0] == ';' || t[0] == '#') {
            continue;
        }
        if (t.front() == '[' && t.back() == ']') {
            // The header name is trimmed, so "[ Device ]" opens Device, and a later header of the
            // same name adds to it.
            section = trim(t.substr(1, t.size() - 2));
            continue;
        }
        const size_t eq = t.find('=');
        // The split is at the first '=', so "Id = a=b" stores the value "a=b"; a key given twice
        // keeps its last value.
        if (eq == std::string::npos || section.empty() || trim(t.substr(0, eq)).empty()) {
            *error = printableText(path) + ": line " + std::to_string(number) + " '" + printableText(t) +
                     "' is not a key";
            return false;
        }
        m_values[section + "." + trim(t.substr(0, eq))] = trim(t.substr(eq + 1));
    }
    return true;
}

bool DescriptionFile::save(const std::string& path, std::string* error) const {
    std::ostringstream out;
    std::string section;
    for (const auto& [key, value] : m_values) {
        // A dotless key is its own section and its own key, since find gives npos and npos + 1
        // wraps to 0.
        const size_t dot = key.find('.');
        const std::string s = key.substr(0, dot);
        if (s != section) {
            // A header is written whenever the section part differs from the previous key's, with
            // a blank line before every header but the first.
            out << (section.empty() ? "" : "\n") << '[' << s << "]\n";
            section = s;
        }
        // A line break would read back as separate lines, so the save is refused before the file
        // is opened or truncated.
        if (value.find_first_of("\r\n") != std::string::npos) {
            *error = path + ": key " + key + " value '" + value + "': spans lines";
            return false;
        }
        out << key.substr(dot + 1) << '=' << value << '\n';
    }
    std::ofstream file(path, std::ios::trunc);
    file << out.str();
    if (!file.flush()) {
        *error = path + ": cannot be written";
        return false;
    }
    return true;
}

std::string DescriptionFile::get(const std::string& key, const std::string& fallback) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second;
}

std::string DescriptionFile::refusal(const std::string& key, const std::string& value, const std::string& why) const {
    return printableText(m_path) + ": key " + printableText(key) + " value '" + printableExcerpt(value) + "': " + why;
}

void DescriptionFile::set(const std::string& key, const std::string& value) { m_values[key] = value; }

}  // namespace Tessor::taval
