// One INI section read into a flat record through a table of keys, and
// written back from it by the same table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>

#include "schema/base/Sptr.h"

namespace Tessor::schema {

enum { PROFILE_STRING = 0, PROFILE_INT = 1 };

struct profile_entry_t {
    const char* key;
    size_t offset;  // of the field in the record
    int type;       // PROFILE_INT or PROFILE_STRING
    int size;       // bytes of a string field, terminating zero included
    // The values an integer key takes; a profile giving another cannot be
    // used. Every range holds 0, what a missing key reads. A key whose range
    // passes INT32_MAX is written unsigned.
    int64_t min = 0;
    int64_t max = 0;
};

struct profile_t {
    int count;
    const profile_entry_t* entries;
};

class BaseProfile {
public:
    static const int STRING_FIELD = 260;

    explicit BaseProfile(const std::string& section);
    BaseProfile(const BaseProfile& other) = default;
    BaseProfile& operator=(const BaseProfile& other) = default;
    virtual ~BaseProfile() = default;

    // Missing integers read 0, missing texts "NONE"; -1 for a bad entry type.
    [[nodiscard]] static int decode(std::string fileName, std::string section, void* record, const profile_t* table);
    // Every key whose value the record changes, in one write: a line that
    // reads as the record's value keeps its bytes (a number in any form the
    // reader takes, a text longer than its field that starts with the
    // field's), and a missing key reading as the record's value is not
    // added; -1 when one cannot be written.
    [[nodiscard]] static int encode(std::string fileName, std::string section, const void* record, const profile_t* table);
    // Appends the names of every section of the profile's file; returns how many.
    [[nodiscard]] int decodeSecNames(std::string unused);

    const std::string& getFileName() const { return m_fileName; }
    const std::string& getSectionName() const { return m_sectionName; }
    const std::list<Sptr<std::string>>& getSectionList() const { return m_sections; }

    // The value of `key` as the file writes it, as a report shows it: cut
    // after 64 bytes at the end of a character, "..." telling the rest;
    // none when the key is missing.
    [[nodiscard]] static std::optional<std::string> writtenValue(const std::string& fileName,
                                                                 const std::string& section, const char* key);
    // Why the file is no text the station reads (see unreadableText) or
    // holds no such section, or else the first key of the section whose
    // value cannot be used: an integer that is no whole number of its range
    // (told with the value as given and the range), or a text longer than
    // its field holds, which decode would cut; told with the file, section
    // and key; empty when there is none. A missing key is no such value.
    [[nodiscard]] static std::string refusedValue(const std::string& fileName, const std::string& section,
                                                  const profile_t* table);
    // Why the text key `entry` of the section cannot be used: longer than
    // its field holds, as refusedValue tells it; empty when it can.
    [[nodiscard]] static std::string refusedText(const std::string& fileName, const std::string& section,
                                                 const profile_entry_t& entry);
    // The first value read that cannot be used; empty when all can. A
    // station does not start with it.
    const std::string& getRefusal() const { return m_refusal; }

protected:
    // Copies at most size - 1 bytes and always terminates.
    static void copyText(char* field, size_t size, const std::string& text);

    std::string m_fileName;
    std::string m_sectionName;
    std::list<Sptr<std::string>> m_sections;
    std::string m_refusal;
};

}  // namespace Tessor::schema
