// The changes one action makes to one INI file, written together: the new
// text is built from the file as it is when the edit is written, checked to
// read back as the changes say, and written whole once, synced and renamed
// over the old file, so a kill or power cut at any moment leaves the old
// file or the new one. An edit that changes no byte writes nothing.
// Names and values are text of the code page (GBK).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ini/IniValue.h"

namespace Tessor::IO {

class IniEdit {
public:
    // `fileName` as the station names files (see HostPath).
    explicit IniEdit(std::string fileName);

    // A text; a key that already reads so keeps its line.
    void setValue(const std::string& section, const std::string& key, const std::string& value);
    // A value as its key is read (see IniValue): a line that reads as it
    // keeps its bytes, a line changed keeps all but the value's characters.
    void setValue(const std::string& section, const std::string& key, IniValue value);
    void removeKey(const std::string& section, const std::string& key);
    void removeSection(const std::string& section);

    // Writes the changes; false with the INI error (iniLastErrorText), the
    // file as it was, when it cannot be read as text the station reads, a
    // name or value cannot be written so it reads back as given, or the
    // write fails or reads back otherwise.
    [[nodiscard]] bool write() const;

private:
    struct Change {
        std::string section;
        // None: the whole section goes.
        std::optional<std::string> key;
        // None: the key goes.
        std::optional<IniValue> value;
    };

    // Whether `later` changes what `change` left, so only the later is checked.
    static bool covers(const Change& later, const Change& change);

    std::string m_fileName;
    std::vector<Change> m_changes;
};

}  // namespace Tessor::IO
