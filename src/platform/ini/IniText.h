// One INI file held as its lines, so an edit keeps every other line as it
// was, in the encoding it was saved in. Names and values pass in and out in
// the station's code page.
#pragma once

#include <sys/stat.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ini/IniValue.h"
#include "platform/ini/TextEncoding.h"

namespace Tessor::IO {

// Records the failure text that iniLastErrorText gives back.
void setIniError(const char* text);
// Drops the parse kept of the file at `path` (a host path) once it was
// replaced.
void forgetText(const std::string& path);

class IniText {
public:
    // The file's bytes, unparsed: empty for a missing file; false when the
    // file exists but cannot be read or is not a regular file. `status`
    // receives the state of the file that was read.
    [[nodiscard]] static bool readBytes(const std::string& path, bool& exists, std::string& bytes, struct stat* status);
    // Takes the lines of a file's bytes in the encoding their mark tells,
    // each with its own line end. Bytes that are no text of it, a mark past
    // the first, or a key above the first section header leave no lines and
    // a refusal.
    void parse(const std::string& bytes);
    // Why the bytes parsed are no text the station reads (a line that is no
    // text of its encoding, a NUL byte, a second mark, a key outside any
    // section), with the line; empty when they are.
    // A refused text is neither read nor written.
    const std::string& refusal() const { return m_refusal; }
    // The refusal, or else the first section, key or value the code page
    // cannot hold, with its line and the character; empty when there is none.
    std::string unreadable() const;
    // The whole file as it would be written: its mark, lines and line ends.
    std::string bytes() const;
    // Writes the bytes into a temporary file beside the target, synced, and
    // renames it over it, keeping the mode and owner of the file it replaces.
    [[nodiscard]] bool save(const std::string& path) const;

    // The value of the first matching key of the first matching section,
    // and whether its line writes it in quotes; false also for a value the
    // code page cannot hold, with the INI error.
    bool find(const std::string& section, const std::string& key, std::string& value,
              bool* quoted = nullptr) const;
    // The names of the sections in file order; a section without a name is
    // left out, since the list ends at the first empty name, and so is one
    // the code page cannot hold, which no one can ask for.
    const std::vector<std::string>& sectionNames() const { return m_names; }

    // False with the INI error for a name or value that is no text of the
    // code page. A key that already reads as the value keeps its line, and a
    // missing one that reads so is not added; a line changed keeps all but
    // its value's own characters (see IniValue). A value with blanks at its
    // ends, or quotes around it, is written in quotes so it reads back as it
    // is.
    [[nodiscard]] bool setValue(const std::string& section, const std::string& key, const IniValue& value);
    void removeKey(const std::string& section, const std::string& key);
    void removeSection(const std::string& section);

private:
    struct Entry {
        std::string key;
        std::string value;
    };

    [[nodiscard]] static bool sectionHeader(const std::string& line, std::string& name);
    [[nodiscard]] static bool keyLine(const std::string& line, Entry& entry);
    // Index of the header line of the first matching section, or -1.
    int findSection(const std::string& section) const;
    // One past the last line of the section whose header is at index.
    size_t sectionEnd(size_t header) const;
    // Rebuilds the look-up tables from the lines after every change.
    void reindex();
    // A name or value given in the code page as the file's text; false with
    // the INI error when it is no text of the code page.
    [[nodiscard]] bool fileText(const std::string& narrow, std::string& text) const;

    // A line the edit adds, ending as the file's lines do.
    TextEncoding::Line newLine(const std::string& text) const;

    std::vector<TextEncoding::Line> m_lines;
    // Lower-case section name to the line of its first header; a key is
    // looked up in that section's lines, the first match winning.
    std::unordered_map<std::string, size_t> m_sections;
    std::vector<std::string> m_names;
    std::string m_lineEnd = "\n";
    TextEncoding m_encoding;
    std::string m_refusal;
};

}  // namespace Tessor::IO
