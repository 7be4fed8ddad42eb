// Reading the configuration file: one "tag type value" setting per line.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/CodePage.h"
#include "platform/ini/RegularFile.h"
#include "platform/ini/TextEncoding.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"

namespace Tessor::schema {

const char* const ConfigTagNames[31] = {
    "User_Name",    "Display_Name",  "Pass_Word",  "Log_Size",     "Log_Level",       "LogFilename",
    "WatchDog_Time", "Device_Name",  "Timeout",    "PlugIn",       "Device_Count",    "FlashProfile",
    "LcdProfile",   "UserProfile",   "DpfProfile", "Mp3Profile",   "ScanCode",        "UdiskCode",
    "DpfCode",      "DpfSupport",    "Mp3Support", "CurrentFunction", "ChipSet",      "SampleFile",
    "BootFile",     "LoginFile",     "LocaleFile", "UpperRation",  "Version",         "CfgTableCount",
    "Unknown",
};

int lookupConfigTag(const char* tag)
{
    for (int i = 0; i < 30; ++i) {
        if (strcmp(ConfigTagNames[i], tag) == 0) {
            return i;
        }
    }
    return 30;
}

namespace {

void removeTrailingBlanks(std::string& line)
{
    // The first character stays even when it is a blank.
    while (line.size() > 1 && (line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
}

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The word starting at or after `at`, which then stands past it.
std::string nextWord(const std::string& line, size_t& at)
{
    while (at < line.size() && isBlank(line[at])) {
        ++at;
    }
    const size_t start = at;
    while (at < line.size() && !isBlank(line[at])) {
        ++at;
    }
    return line.substr(start, at - start);
}

// Tag and type of a setting line and where its value starts (0 when it has
// none); the number of words found before the value.
int splitSetting(const std::string& line, std::string& tag, std::string& type, size_t& valueAt)
{
    size_t at = 0;
    tag = nextWord(line, at);
    type = nextWord(line, at);
    valueAt = 0;
    const size_t value = line.find_first_not_of(" \t", at);
    if (!type.empty() && value != at && value != std::string::npos) {
        valueAt = value;
    }
    return tag.empty() ? 0 : type.empty() ? 1 : 2;
}

}  // namespace

bool parseConfigFile(const std::string& fileName)
{
    std::string reason;
    const int fd = Tessor::IO::openRegularFile(fileName, reason);
    if (fd < 0) {
        CPLOG(3, "Cannot open file: %s", fileName.c_str());
        std::fprintf(stderr, "Cannot open file: %s: %s\n", fileName.c_str(), reason.c_str());
        return false;
    }
    std::string bytes;
    const bool read = Tessor::IO::readAll(fd, bytes);
    const int readError = errno;
    close(fd);
    UsbConfiguration* config = UsbConfiguration::instance();
    UsbConfiguration::parsingFile = fileName;
    UsbConfiguration::parsingLine = 0;
    // A file saved in UTF-8 or UTF-16 with its mark is read in the code page
    // of every other text of the station. Lines are read whole, however long,
    // whatever line ends an editor left.
    const Tessor::IO::TextEncoding encoding = Tessor::IO::TextEncoding::of(bytes);
    for (const Tessor::IO::TextEncoding::Line& text : encoding.lines(bytes)) {
        ++UsbConfiguration::parsingLine;
        // Not even a comment holds one in a text file; told first, as a
        // UTF-16 file without its mark holds them.
        if (text.text.find('\0') != std::string::npos) {
            config->lineRefusal("the line holds a NUL byte: the file is not a text file%s",
                                encoding.marked() ? "" : " (a UTF-16 file is read with its byte-order mark)");
            continue;
        }
        if (!text.fault.empty()) {
            config->lineRefusal("the line %s", text.fault.c_str());
            continue;
        }
        std::string written = text.text;
        removeTrailingBlanks(written);
        // A comment is never read: it may hold what the code page cannot.
        if (written.empty() || written[0] == '#') {
            continue;
        }
        std::string line;
        if (!encoding.toCodePage(written, line)) {
            config->lineRefusal("the line holds '%s', which the GBK code page cannot write",
                                Tessor::CodePage::unwritable(written).c_str());
            continue;
        }
        std::string tag;
        std::string type;
        size_t valueAt = 0;
        const int words = splitSetting(line, tag, type, valueAt);
        config->m_holdsSettings = config->m_holdsSettings || words >= 1;
        if (words == 2 && valueAt != 0) {
            UsbConfiguration::parseCfgFileCallBack(tag.c_str(), type.c_str(), line.c_str() + valueAt);
        } else if (words >= 1) {
            config->lineRefusal("Line %d has too few arguments: %s (a setting is a tag, a type word and a value)",
                                UsbConfiguration::parsingLine, line.c_str());
            // Its tag is there, refused: no default stands in for it.
            const int index = lookupConfigTag(tag.c_str());
            if (index != 30) {
                config->m_tagsSeen |= 1u << index;
            }
        }
    }
    // What could not be read is not taken as the end of the file.
    if (!read) {
        ++UsbConfiguration::parsingLine;
        config->lineRefusal("the file cannot be read from here on: %s", std::strerror(readError));
    }
    if (!config->m_holdsSettings && config->m_refusals.empty()) {
        config->m_refusals.push_back(fileName + (UsbConfiguration::parsingLine == 0
                                                     ? ": the file is empty"
                                                     : ": the file holds no setting, only comments and blank lines") +
                                     ", the station has nothing to run");
        config->notice(config->m_refusals.back());
    }
    return true;
}

void UsbConfiguration::parseCfgFileCallBack(const char* tag, const char* type, const char* value)
{
    UsbConfiguration* config = instance();
    int index = lookupConfigTag(tag);
    if (index == 30) {
        printf("Unknown Tag : %s \n", tag);
        // Tags are read as written: one in another letter case is named for what it spells.
        for (int known = 0; known < 30; ++known) {
            if (strcasecmp(ConfigTagNames[known], tag) == 0) {
                config->lineNotice("unknown tag %s, line ignored (the tag is written %s)", tag, ConfigTagNames[known]);
                config->m_ignoredTags[known] = {UsbConfiguration::parsingLine, tag};
                return;
            }
        }
        config->lineNotice("unknown tag %s, line ignored", tag);
        return;
    }
    const size_t refused = config->m_refusals.size();
    if (config->checkType(index, type)) {
        config->applySetting(index, value);
    }
    // A refused value stops the station: its tag is there, and no default is used.
    if (config->m_refusals.size() > refused) {
        config->m_tagsSeen |= 1u << index;
    }
}

}  // namespace Tessor::schema
