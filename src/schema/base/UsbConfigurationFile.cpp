// Reading the configuration file: one "tag type value" setting per line.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ini/RegularFile.h"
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

void removeLineEnd(std::string& line)
{
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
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
    FILE* file = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!file) {
        if (fd >= 0) {
            close(fd);
        }
        CPLOG(3, "Cannot open file: %s", fileName.c_str());
        std::fprintf(stderr, "Cannot open file: %s: %s\n", fileName.c_str(), reason.c_str());
        return false;
    }
    UsbConfiguration* config = UsbConfiguration::instance();
    UsbConfiguration::parsingFile = fileName;
    UsbConfiguration::parsingLine = 0;
    // Lines are read whole, however long: a piece of one is no line of its own.
    char* buffer = nullptr;
    size_t capacity = 0;
    for (ssize_t length; (length = getline(&buffer, &capacity, file)) >= 0;) {
        const int lineNumber = ++UsbConfiguration::parsingLine;
        std::string line(buffer, size_t(length));
        // A file saved by a Windows editor may start with a byte-order mark.
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            line.erase(0, 3);
        }
        removeLineEnd(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.find('\0') != std::string::npos) {
            config->lineRefusal("the line holds a NUL byte: the file is not a text file");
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
            config->lineNotice("Line %d has too few arguments: %s", lineNumber, line.c_str());
        }
    }
    // What could not be read is not taken as the end of the file.
    if (std::ferror(file)) {
        ++UsbConfiguration::parsingLine;
        config->lineRefusal("the file cannot be read from here on: %s", std::strerror(errno));
    }
    std::free(buffer);
    fclose(file);
    if (!config->m_holdsSettings && config->m_refusals.empty()) {
        config->m_refusals.push_back(fileName + (UsbConfiguration::parsingLine == 0
                                                     ? ": the file is empty"
                                                     : ": the file holds no setting, only comments and blank lines") +
                                     ", the station has nothing to run");
        config->notice(config->m_refusals.back());
    }
    return true;
}

void UsbConfiguration::parseCfgFileCallBack(const char* tag, const char* /*type*/, const char* value)
{
    int index = lookupConfigTag(tag);
    if (index == 30) {
        printf("Unknown Tag : %s \n", tag);
        instance()->lineNotice("unknown tag %s, line ignored", tag);
        return;
    }
    UsbConfiguration* config = instance();
    const size_t refused = config->m_refusals.size();
    config->applySetting(index, value);
    // A refused value stops the station: its tag is there, and no default is used.
    if (config->m_refusals.size() > refused) {
        config->m_tagsSeen |= 1u << index;
    }
}

}  // namespace Tessor::schema
