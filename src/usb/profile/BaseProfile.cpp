#include "usb/profile/BaseProfile.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/CodePage.h"
#include "platform/ini/Ini.h"
#include "platform/ini/IniEdit.h"
#include "platform/ini/IniSectionNames.h"
#include "schema/base/Assert.h"
#include "schema/base/Log.h"

namespace Tessor::schema {

namespace {

char* fieldOf(void* record, const profile_entry_t& entry)
{
    return static_cast<char*>(record) + entry.offset;
}

const char* fieldOf(const void* record, const profile_entry_t& entry)
{
    return static_cast<const char*>(record) + entry.offset;
}

// What decode takes for a text key the section lacks.
const char* const MISSING_TEXT = "NONE";

// Passwords never reach the log in clear.
bool isSecret(const char* key)
{
    return strcasestr(key, "password") != nullptr;
}

// The bytes of a text key decode keeps: those of its field, cut further by
// the buffer it reads into.
size_t keptBytes(const profile_entry_t& entry)
{
    return static_cast<size_t>(entry.size < BaseProfile::STRING_FIELD ? entry.size : BaseProfile::STRING_FIELD) - 1;
}

}  // namespace

BaseProfile::BaseProfile(const std::string& section) : m_sectionName(section)
{
}

void BaseProfile::copyText(char* field, size_t size, const std::string& text)
{
    memset(field, 0, size);
    memcpy(field, text.data(), std::min(text.size(), size - 1));
}

int BaseProfile::decode(std::string fileName, std::string section, void* record, const profile_t* table)
{
    for (int i = 0; i < table->count; ++i) {
        const profile_entry_t& entry = table->entries[i];
        char* field = fieldOf(record, entry);
        if (entry.type == PROFILE_INT) {
            int32_t value = static_cast<int32_t>(
                GetPrivateProfileIntA(section.c_str(), entry.key, 0, fileName.c_str()));
            memcpy(field, &value, sizeof value);
        } else if (entry.type == PROFILE_STRING) {
            char buffer[STRING_FIELD] = {};
            unsigned count = GetPrivateProfileStringA(section.c_str(), entry.key, MISSING_TEXT, buffer,
                                                      sizeof buffer, fileName.c_str());
            if (count != 0 && strcmp(buffer, MISSING_TEXT) != 0) {
                copyText(field, static_cast<size_t>(entry.size), buffer);
            } else {
                CPLOG(7, "field '%s' decoding failed : %s !", entry.key, Tessor::IO::iniLastErrorText());
                copyText(field, static_cast<size_t>(entry.size), std::string(buffer, strnlen(buffer, 4)));
            }
        } else {
            CPLOG(7, "field TYPE ERROR !!");
            return -1;
        }
    }
    return 0;
}

int BaseProfile::encode(std::string fileName, std::string section, const void* record, const profile_t* table)
{
    // A key is written where its value changed: a line that reads as the
    // record's value keeps its bytes, and a key the section lacks is added
    // only for a value other than the one decode takes for it.
    IO::IniEdit edit(fileName);
    for (int i = 0; i < table->count; ++i) {
        const profile_entry_t& entry = table->entries[i];
        const char* field = fieldOf(record, entry);
        IO::IniValue value("");
        if (entry.type == PROFILE_INT) {
            int32_t number;
            memcpy(&number, field, sizeof number);
            // A key whose values pass INT32_MAX is written as the number it is.
            value = IO::IniValue(entry.max > INT32_MAX ? std::to_string(static_cast<uint32_t>(number))
                                                       : std::to_string(number),
                                 IO::IniValue::Reading::NUMBER);
            value.whenMissing = "0";
        } else {
            TESSOR_ASSERT(entry.type == PROFILE_STRING);
            const size_t kept = keptBytes(entry);
            value = IO::IniValue(std::string(field, strnlen(field, kept)));
            value.keptBytes = kept;
            value.whenMissing = MISSING_TEXT;
        }
        edit.setValue(section, entry.key, std::move(value));
    }
    if (!edit.write()) {
        CPLOG(3, "settings of [%s] not written : %s", section.c_str(), Tessor::IO::iniLastErrorText());
        return -1;
    }
    for (int i = 0; i < table->count; ++i) {
        const profile_entry_t& entry = table->entries[i];
        const char* field = fieldOf(record, entry);
        if (entry.type == PROFILE_INT) {
            int32_t value;
            memcpy(&value, field, sizeof value);
            CPLOG(7, "field '%s' is : '%d'", entry.key, value);
        } else {
            std::string text(field, strnlen(field, static_cast<size_t>(entry.size)));
            CPLOG(7, "field '%s' is : '%s'", entry.key, isSecret(entry.key) && !text.empty() ? "******" : text.c_str());
        }
    }
    return 0;
}

std::optional<std::string> BaseProfile::writtenValue(const std::string& fileName, const std::string& section,
                                                     const char* key)
{
    constexpr unsigned SHOWN = 64;
    // No line of a file holds it: the key is missing.
    const char* const MISSING = "\n";
    char text[SHOWN + 2] = {};
    const unsigned count = GetPrivateProfileStringA(section.c_str(), key, MISSING, text, sizeof text, fileName.c_str());
    if (strcmp(text, MISSING) == 0) {
        return std::nullopt;
    }
    const std::string value(text, count);
    return count > SHOWN ? value.substr(0, CodePage::wholeCharacters(value, SHOWN)) + "..." : value;
}

std::string BaseProfile::refusedValue(const std::string& fileName, const std::string& section, const profile_t* table)
{
    // Settings read as none, or as text they are not, are no settings.
    if (std::string unreadable = Tessor::IO::unreadableText(fileName); !unreadable.empty()) {
        return unreadable;
    }
    // A file without the section holds none of its settings: the station
    // would run on defaults, and its first write would add the section.
    const std::vector<std::string> names = IO::iniSectionNames(fileName);
    if (!fileName.empty() && std::none_of(names.begin(), names.end(), [&section](const std::string& name) {
            return strcasecmp(name.c_str(), section.c_str()) == 0;
        })) {
        return fileName + ": no section [" + section + "] is found, where its settings are read";
    }
    for (int i = 0; i < table->count; ++i) {
        const profile_entry_t& entry = table->entries[i];
        if (entry.type == PROFILE_STRING) {
            if (std::string refused = refusedText(fileName, section, entry); !refused.empty()) {
                return refused;
            }
            continue;
        }
        const std::optional<std::string> written = writtenValue(fileName, section, entry.key);
        // A value cut short is no number.
        const std::optional<int64_t> number = written ? Tessor::IO::wholeNumber(*written) : std::nullopt;
        if (!written || (number && *number >= entry.min && *number <= entry.max)) {
            continue;
        }
        return fileName + ": [" + section + "] " + entry.key + "=" + *written + " is not a number of " +
               std::to_string(entry.min) + ".." + std::to_string(entry.max);
    }
    return std::string();
}

std::string BaseProfile::refusedText(const std::string& fileName, const std::string& section,
                                     const profile_entry_t& entry)
{
    // Read, it would be cut without a word: a copy folder cut is another
    // folder, a password cut another password.
    const size_t kept = keptBytes(entry);
    std::vector<char> text(kept + 2);
    const std::optional<std::string> written = writtenValue(fileName, section, entry.key);
    if (!written || GetPrivateProfileStringA(section.c_str(), entry.key, "", text.data(),
                                             static_cast<unsigned>(text.size()), fileName.c_str()) <= kept) {
        return std::string();
    }
    return fileName + ": [" + section + "] " + entry.key + (isSecret(entry.key) ? std::string() : "=" + *written) +
           " is longer than the " + std::to_string(kept) + " bytes its field holds";
}

int BaseProfile::decodeSecNames(std::string /*unused*/)
{
    int count = 0;
    for (const std::string& name : IO::iniSectionNames(m_fileName)) {
        m_sections.push_back(Sptr<std::string>(new std::string(name)));
        ++count;
    }
    return count;
}

}  // namespace Tessor::schema
