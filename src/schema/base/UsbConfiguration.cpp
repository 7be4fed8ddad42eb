/*
 * Holds the station's configuration as one shared object that the parser fills one setting line at
 * a time. Each line goes through applySetting, which reads numbers, splits two-word values, checks
 * words against known chips, functions and languages, and turns file paths to forward slashes
 * before it stores the value. Each step that finds a fault records a notice, and faults that stop
 * the station are also kept as refusals. parsingFile and parsingLine place each message on its
 * line, and takeLine uses the line to report a tag given twice. After parsing, checkStation turns
 * the first refusal or the first unusable file, count or folder into the cause that stops
 * start-up, and show writes every setting to the log.
 */
#include "schema/base/UsbConfiguration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/ini/Ini.h"
#include "platform/ini/RegularFile.h"
#include "core/CodePage.h"
#include "core/HostPath.h"
#include "platform/taval/Taval.h"
#include "schema/base/Assert.h"
#include "schema/base/Log.h"

namespace Tessor::schema {

// The shared configuration. Each instance(fileName) call deletes it and makes a new one, so any
// pointer taken from an earlier call no longer points to a live object.
UsbConfiguration* UsbConfiguration::usbConfiguration = nullptr;
// The file and line being read. lineText puts them in front of every line message, and takeLine
// records the line for each setting.
std::string UsbConfiguration::parsingFile;
int UsbConfiguration::parsingLine = 0;

namespace {

// The record of a chip set the device library does not know.
const _HW_VERSION_T unknownHwVersion = {CHIPSET_UNKNOWN, 0, "Unknown"};

// The position of a tag is its bit in m_tagsSeen and its index into ConfigTagNames. The 30 tags
// run from 0 to 29, so 1u << tag always fits, and reportMissingTags counts up to 30.
enum Tag {
    TAG_USER_NAME, TAG_DISPLAY_NAME, TAG_PASS_WORD, TAG_LOG_SIZE, TAG_LOG_LEVEL, TAG_LOG_FILENAME,
    TAG_WATCHDOG_TIME, TAG_DEVICE_NAME, TAG_TIMEOUT, TAG_PLUGIN, TAG_DEVICE_COUNT, TAG_FLASH_PROFILE,
    TAG_LCD_PROFILE, TAG_USER_PROFILE, TAG_DPF_PROFILE, TAG_MP3_PROFILE, TAG_SCAN_CODE, TAG_UDISK_CODE,
    TAG_DPF_CODE, TAG_DPF_SUPPORT, TAG_MP3_SUPPORT, TAG_CURRENT_FUNCTION, TAG_CHIPSET, TAG_SAMPLE_FILE,
    TAG_BOOT_FILE, TAG_LOGIN_FILE, TAG_LOCALE_FILE, TAG_UPPER_RATION, TAG_VERSION, TAG_CFG_TABLE_COUNT,
};

// Tags whose value must be a decimal number. applySetting passes each of them through readNumber.
bool isIntTag(int tag)
{
    return tag == TAG_LOG_SIZE || tag == TAG_LOG_LEVEL || tag == TAG_WATCHDOG_TIME || tag == TAG_TIMEOUT ||
           tag == TAG_DEVICE_COUNT || tag == TAG_UPPER_RATION || tag == TAG_CFG_TABLE_COUNT;
}

// Tags naming files: the Windows back-slash paths of a station's files
// are kept with forward slashes so every reader can open them.
bool isFileTag(int tag)
{
    return tag == TAG_LOG_FILENAME || tag == TAG_FLASH_PROFILE || tag == TAG_LCD_PROFILE ||
           tag == TAG_USER_PROFILE || tag == TAG_DPF_PROFILE || tag == TAG_MP3_PROFILE || tag == TAG_SCAN_CODE ||
           tag == TAG_UDISK_CODE || tag == TAG_DPF_CODE || tag == TAG_SAMPLE_FILE || tag == TAG_BOOT_FILE ||
           tag == TAG_LOGIN_FILE || tag == TAG_LOCALE_FILE;
}

// Tags whose value is two words: a name (plugin, chip or language) and then a library or a file.
bool isTwoWordTag(int tag)
{
    return tag == TAG_PLUGIN || tag == TAG_SCAN_CODE || tag == TAG_UDISK_CODE || tag == TAG_DPF_CODE ||
           tag == TAG_LOCALE_FILE;
}

// The type word a setting line of `tag` gives for its value.
const char* typeWord(int tag)
{
    // For example, Log_Size gives "int", PlugIn gives "list", the DPF and MP3 support tags give
    // "bool", and every other tag gives "string".
    if (isIntTag(tag)) {
        return "int";
    }
    if (isTwoWordTag(tag)) {
        return "list";
    }
    return tag == TAG_DPF_SUPPORT || tag == TAG_MP3_SUPPORT ? "bool" : "string";
}

// The device library a PlugIn line can name: this build has the one of its
// simulated USB disks.
const char* const DEVICE_LIBRARY = "udisk";

// Used by show to print the scan buffer choice.
const char* yesNo(bool value)
{
    return value ? "YES" : "NO";
}

const char* onOff(bool value)
{
    return value ? "ON" : "OFF";
}

// The smallest value each number tag can be honoured with.
long long lowestNumber(int tag)
{
    // A watchdog time or timeout below 0 is refused. A tag with no rule here is limited only by
    // the int range, so Log_Level accepts -3 here and applySetting then replaces it.
    switch (tag) {
    case TAG_WATCHDOG_TIME:
    case TAG_TIMEOUT: return 0;
    // Every device needs one copy of its system area.
    case TAG_CFG_TABLE_COUNT: return 1;
    default: return INT_MIN;
    }
}

// The largest value each number tag can be honoured with.
long long highestNumber(int tag)
{
    // Only the table count has its own upper bound. Log size and device count get their bounds
    // directly in applySetting.
    return tag == TAG_CFG_TABLE_COUNT ? UsbConfiguration::MAX_CFG_TABLE_COUNT : INT_MAX;
}

// Links a CurrentFunction word to the function it selects.
struct FunctionWord {
    const char* word;
    _FUNCTION_T function;
};

// The login function is the Kelvo tool.
const FunctionWord functionWords[] = {
    {"UDiskFactory", FUNCTION_FACTORY}, {"UDiskUser", FUNCTION_USER}, {"Kelvo", FUNCTION_LOGIN}};

// The match is exact and case-sensitive. An unknown word gives null, and checkWord refuses such a
// word before applySetting would use the result.
const FunctionWord* findFunction(const char* word)
{
    for (const FunctionWord& known : functionWords) {
        if (strcmp(known.word, word) == 0) {
            return &known;
        }
    }
    return nullptr;
}

// Passwords never reach the log in clear.
const char* masked(const std::string& secret)
{
    return secret.empty() ? "" : "******";
}

}  // namespace

// These values stand for every tag the file does not give. m_hwVersion starts on the unknown
// record, so getHwVersionName always has a record to read.
UsbConfiguration::UsbConfiguration()
    : m_watchDogTime(5),
      m_logLevel(0),
      m_logSize(6144),
      m_deviceCount(1),
      m_timeout(0),
      m_scanBigBuffer(true),
      m_dpfSupport(false),
      m_mp3Support(false),
      m_function(FUNCTION_FACTORY),
      m_chipSet(CHIPSET_UNKNOWN),
      m_hwVersion(&unknownHwVersion),
      m_upperRation(0),
      m_cfgTableCount(1),
      m_blockModeLocked(false),
      m_tagsSeen(0),
      m_holdsSettings(false)
{
}

void UsbConfiguration::instance(const std::string& fileName)
{
    // Any earlier configuration is dropped before a new file is read, so settings never mix across
    // files.
    delete usbConfiguration;
    usbConfiguration = new UsbConfiguration();
    // An empty name keeps the built-in defaults and reports no missing tags.
    if (fileName.empty()) {
        return;
    }
    if (!parseConfigFile(fileName)) {
        delete usbConfiguration;
        usbConfiguration = nullptr;
        cpLogForced(0, __FILE__, __LINE__, "Can't parse configuration file : %s", fileName.c_str());
        instance();
        return;
    }
    // An empty file is told as that alone, not as every tag missing.
    if (usbConfiguration->m_holdsSettings) {
        usbConfiguration->reportMissingTags();
    }
}

// Only valid after instance(fileName) has made a configuration. It asserts otherwise.
UsbConfiguration* UsbConfiguration::instance()
{
    TESSOR_ASSERT(usbConfiguration != nullptr);
    return usbConfiguration;
}

// Each message goes to three places: the log at level 4, standard error in the terminal's code
// page, and m_notices so that logNotices can repeat it once a log file exists.
void UsbConfiguration::notice(const std::string& text)
{
    CPLOG(4, "%s", text.c_str());
    std::fprintf(stderr, "%s\n", Tessor::CodePage::toTerminal(text).c_str());
    m_notices.push_back(text);
}

std::string UsbConfiguration::lineText(const char* format, va_list arguments)
{
    char text[1400];
    vsnprintf(text, sizeof text, format, arguments);
    return parsingFile + " line " + std::to_string(parsingLine) + ": " + text;
}

// Only warns. The station still starts.
void UsbConfiguration::lineNotice(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = lineText(format, arguments);
    va_end(arguments);
    notice(text);
}

// Warns and also keeps the text. checkStation refuses to start with the first refusal kept.
void UsbConfiguration::lineRefusal(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = lineText(format, arguments);
    va_end(arguments);
    notice(text);
    m_refusals.push_back(text);
}

void UsbConfiguration::logNotices() const
{
    // Without a log file the log is standard error, which has them already.
    if (getLogFileName().empty()) {
        return;
    }
    // Each notice is written again at warning level, so it appears in the log file and not only on
    // standard error.
    for (const std::string& text : m_notices) {
        cpLogForced(LOG_WARN, __FILE__, __LINE__, "%s", text.c_str());
    }
}

// Succeeds only when the whole value is one decimal number within min..max inclusive; only then
// does it set number. "12abc" stops at 'a' and "" consumes nothing, so both are "not a decimal
// number". A value too large for long long sets ERANGE and is reported as out of range.
bool UsbConfiguration::readNumber(int tag, const char* value, long long min, long long max, int& number)
{
    // A port count is only wanted by the factory function, which checks it.
    auto tell = tag == TAG_DEVICE_COUNT ? &UsbConfiguration::lineNotice : &UsbConfiguration::lineRefusal;
    // Cleared first, so an ERANGE left over from an earlier call is not taken for this one.
    errno = 0;
    char* end = nullptr;
    const long long read = std::strtoll(value, &end, 10);
    if (end == value || *end != '\0') {
        (this->*tell)("value '%s' of tag %s is not a decimal number", value, ConfigTagNames[tag]);
        return false;
    }
    if (errno == ERANGE || read < min || read > max) {
        (this->*tell)("value '%s' of tag %s is outside %lld..%lld", value, ConfigTagNames[tag], min, max);
        return false;
    }
    // For int tags the bounds lie within INT_MIN..INT_MAX, so the cast keeps the value.
    number = static_cast<int>(read);
    return true;
}

// The checks run in order: numbers, the split into two words, word checks, then path rewriting.
// Any refusal returns before the tag is marked seen, so a refused tag is also reported missing and
// keeps its default. Only then does takeLine check for a repeat and the value get stored.
void UsbConfiguration::applySetting(int tag, const char* value)
{
    int number = 0;
    if (tag == TAG_DEVICE_COUNT) {
        // A count the station cannot serve stops it at start-up, not here.
        m_deviceCountText = value;
        m_deviceCount = 0;
        if (!readNumber(tag, value, 1, MAX_DEVICE_COUNT, number)) {
            // A bad count still marks the tag seen, so the only report is checkStation's
            // Device_Count cause and not a missing tag.
            m_tagsSeen |= 1u << tag;
            return;
        }
    } else if (tag == TAG_LOG_SIZE) {
        if (!readNumber(tag, value, LOG_SIZE_MIN, LOG_SIZE_MAX, number)) {
            return;
        }
    } else if (isIntTag(tag) && !readNumber(tag, value, lowestNumber(tag), highestNumber(tag), number)) {
        return;
    }
    // readNumber accepts any int here. For example, 12 gets this notice and setLogLevel turns it
    // into 4.
    if (tag == TAG_LOG_LEVEL && (number < 0 || number > 10)) {
        lineNotice("value '%s' of tag Log_Level is outside 0..10, level 4 used", value);
    }
    std::string first;
    std::string second;
    // "sChinese zh.txt" splits into first "sChinese" and second "zh.txt". A single word fails, and
    // any words after the second are ignored.
    if (isTwoWordTag(tag) && !(std::istringstream(value) >> first >> second)) {
        lineRefusal("tag %s needs two words: %s", ConfigTagNames[tag], value);
        return;
    }
    // For one-word tags, first and second are empty and only value is checked.
    if (!checkWord(tag, value, first.c_str(), second.c_str())) {
        return;
    }
    std::string path;
    // value is pointed at path's text. path lives until the function returns, so value stays valid
    // through the switch below.
    if (isFileTag(tag)) {
        path = HostPath::withSlashes(isTwoWordTag(tag) ? second : value);
        if (isTwoWordTag(tag)) {
            second = path;
        } else {
            value = path.c_str();
        }
    }
    // Reached only when every check passed.
    m_tagsSeen |= 1u << tag;
    // Each code line adds an image to its chip's list.
    if (tag != TAG_SCAN_CODE && tag != TAG_UDISK_CODE && tag != TAG_DPF_CODE) {
        // Repeated code lines build up a list and are not duplicates. For two-word tags the key
        // includes the first word, so two plugins with different names are not reported as given
        // twice.
        takeLine(tag, isTwoWordTag(tag) ? first : std::string());
    }
    switch (tag) {
    case TAG_USER_NAME: m_userName = value; break;
    case TAG_DISPLAY_NAME: m_displayName = value; break;
    case TAG_PASS_WORD: m_password = value; break;
    case TAG_LOG_SIZE: setLogSize(number); break;
    case TAG_LOG_LEVEL: setLogLevel(number); break;
    case TAG_LOG_FILENAME: m_logFilename = value; break;
    case TAG_WATCHDOG_TIME: m_watchDogTime = number; break;
    case TAG_DEVICE_NAME: m_deviceName = value; break;
    case TAG_TIMEOUT: m_timeout = number; break;
    case TAG_PLUGIN: addPlugIn(first, second); break;
    case TAG_DEVICE_COUNT: m_deviceCount = number; break;
    case TAG_FLASH_PROFILE: m_flashFileName = value; break;
    case TAG_LCD_PROFILE: m_lcdFileName = value; break;
    case TAG_USER_PROFILE: m_userFileName = value; break;
    case TAG_DPF_PROFILE: m_dpfFileName = value; break;
    case TAG_MP3_PROFILE: m_mp3FileName = value; break;
    case TAG_SCAN_CODE: addScanCodeImage(first, second); break;
    case TAG_UDISK_CODE: addUdiskCodeImage(first, second); break;
    case TAG_DPF_CODE: addDpfCodeImage(first, second); break;
    case TAG_DPF_SUPPORT: m_dpfSupport = strcmp(value, "True") == 0; break;
    case TAG_MP3_SUPPORT: m_mp3Support = strcmp(value, "True") == 0; break;
    // Cannot be null: checkWord has already refused unknown words.
    case TAG_CURRENT_FUNCTION: m_function.store(findFunction(value)->function); break;
    case TAG_CHIPSET: setChipSet(value); break;
    case TAG_SAMPLE_FILE: m_sampleFileName = value; break;
    case TAG_BOOT_FILE: m_bootFile = value; break;
    case TAG_LOGIN_FILE: m_loginIsoFile = value; break;
    case TAG_LOCALE_FILE: addLocale(first, second); break;
    case TAG_UPPER_RATION: m_upperRation = number; break;
    case TAG_VERSION:
        // The value is stored even when it is malformed. The notice reports what m_version made of
        // it. "1203" passes, while "123" (odd length) and "123456789" (over 8 digits) both get the
        // notice.
        setVersion(value);
        if (strspn(value, "0123456789") != strlen(value) || strlen(value) > 8 || strlen(value) % 2 != 0) {
            lineNotice("value '%s' of tag Version is not up to four pairs of digits, version '%s' used", value,
                       m_version.getVersionString());
        }
        break;
    case TAG_CFG_TABLE_COUNT: m_cfgTableCount = number; break;
    default: break;
    }
}

bool UsbConfiguration::checkType(int tag, const char* type)
{
    // For example, a Log_Size line typed "string" is refused because its type must be "int".
    if (strcmp(type, typeWord(tag)) != 0) {
        lineRefusal("type word '%s' of tag %s is not %s", type, ConfigTagNames[tag], typeWord(tag));
        return false;
    }
    return true;
}

bool UsbConfiguration::checkWord(int tag, const char* value, const char* first, const char* second)
{
    // Tags with no rule here pass. Each refusal names the tag and the words it expected.
    switch (tag) {
    case TAG_PLUGIN:
        // The library must be exactly "udisk", the only device library in DEVICE_LIBRARY.
        if (strcmp(second, DEVICE_LIBRARY) != 0) {
            lineRefusal("library '%s' of tag PlugIn is no device library the station has: it has %s", second,
                        DEVICE_LIBRARY);
            return false;
        }
        return true;
    case TAG_CURRENT_FUNCTION:
        if (findFunction(value) == nullptr) {
            lineRefusal("value '%s' of tag CurrentFunction is none of UDiskFactory, UDiskUser, Kelvo", value);
            return false;
        }
        return true;
    case TAG_CHIPSET:
        // The name is looked up in the device library. Any name it cannot resolve is refused.
        if (getChipSet(value) == CHIPSET_UNKNOWN) {
            lineRefusal("value '%s' of tag ChipSet names no controller the device library knows", value);
            return false;
        }
        return true;
    case TAG_SCAN_CODE:
    case TAG_UDISK_CODE:
    case TAG_DPF_CODE:
        if (getChipSet(first) == CHIPSET_UNKNOWN) {
            lineRefusal("chip '%s' of tag %s names no controller the device library knows", first,
                        ConfigTagNames[tag]);
            return false;
        }
        return true;
    case TAG_DPF_SUPPORT:
    case TAG_MP3_SUPPORT:
        // The match is exact, so "true" or "TRUE" is refused.
        if (strcmp(value, "True") != 0 && strcmp(value, "False") != 0) {
            lineRefusal("value '%s' of tag %s is neither True nor False", value, ConfigTagNames[tag]);
            return false;
        }
        return true;
    case TAG_LOCALE_FILE:
        if (strcmp(first, "sChinese") != 0 && strcmp(first, "tChinese") != 0) {
            lineRefusal("language '%s' of tag LocaleFile is neither sChinese nor tChinese", first);
            return false;
        }
        return true;
    default: return true;
    }
}

void UsbConfiguration::takeLine(int tag, const std::string& name)
{
    // The key is the tag together with the name word. The stored value is the line of the most
    // recent occurrence.
    const auto [setting, first] = m_settingLines.try_emplace({tag, name}, parsingLine);
    if (!first) {
        const std::string named = name.empty() ? ConfigTagNames[tag] : ConfigTagNames[tag] + (" " + name);
        lineNotice("tag %s is given twice, on line %d and on line %d: line %d is used", named.c_str(),
                   setting->second, parsingLine, parsingLine);
        // Keeps the line that is used, so settingText quotes the line in effect.
        setting->second = parsingLine;
    }
}

void UsbConfiguration::reportMissingTags()
{
    // 30 is the number of tags in Tag.
    for (int tag = 0; tag < 30; ++tag) {
        // A factory station stops without its profile (see checkStation): no default stands in for it.
        if (tag == TAG_USER_PROFILE && handsOutSerialNumbers()) {
            continue;
        }
        // Only tags that passed applySetting have their bit set.
        if (!(m_tagsSeen & (1u << tag))) {
            notice(parsingFile + ": Tag " + ConfigTagNames[tag] + " is missing, default used");
        }
    }
}

std::string UsbConfiguration::settingText(int tag, const std::string& value) const
{
    const auto line = m_settingLines.find({tag, std::string()});
    return parsingFile + " line " + std::to_string(line != m_settingLines.end() ? line->second : 0) + ": tag " +
           ConfigTagNames[tag] + " '" + value + "'";
}

std::string UsbConfiguration::userProfileSetting() const
{
    return settingText(TAG_USER_PROFILE, m_userFileName);
}

// An empty name passes, because no profile is configured and nothing is opened. The file is opened
// only to prove it can be read and is closed at once. The result is true when unreadableText
// returns an empty cause.
bool UsbConfiguration::checkProfile(int tag, const std::string& file, std::string& cause) const
{
    if (file.empty()) {
        return true;
    }
    std::string reason;
    const int fd = Tessor::IO::openRegularFile(HostPath::toHost(file), reason);
    if (fd < 0) {
        cause = settingText(tag, file) + " names no file the station can read: " + reason;
        return false;
    }
    ::close(fd);
    // A file read as no settings, or as text it does not hold, would leave
    // every device on settings no one asked for.
    cause = Tessor::IO::unreadableText(file);
    return cause.empty();
}

std::string UsbConfiguration::missingUserProfile() const
{
    const std::string why = "a factory station keeps the serial numbers it hands out in its user profile, and "
                            "without one would hand out the same ones again at every start";
    // m_ignoredTags holds lines whose tag word was not recognised: the line number and the written
    // word. A misspelled UserProfile is reported as that line rather than as a plain absence.
    const auto ignored = m_ignoredTags.find(TAG_USER_PROFILE);
    if (ignored == m_ignoredTags.end()) {
        return parsingFile + ": tag UserProfile is missing: " + why;
    }
    return parsingFile + " line " + std::to_string(ignored->second.first) + ": tag '" + ignored->second.second +
           "' is no tag (tags are written as UserProfile is) and its line is ignored, so tag UserProfile is "
           "missing: " + why;
}

// Checks run in a fixed order, and the first failure sets cause and returns false: kept refusals,
// a factory station without a user profile, unreadable profiles, no plugin, a bad device count,
// then the sample file. The DPF and MP3 profiles are checked only when their support is on.
bool UsbConfiguration::checkStation(int portLimit, std::string& cause) const
{
    if (!m_refusals.empty()) {
        cause = m_refusals.front();
        return false;
    }
    if (handsOutSerialNumbers() && m_userFileName.empty()) {
        cause = missingUserProfile();
        return false;
    }
    // Profiles read before any device is served: one that cannot be read
    // would leave every device on built-in settings.
    if (!checkProfile(TAG_FLASH_PROFILE, m_flashFileName, cause) ||
        !checkProfile(TAG_USER_PROFILE, m_userFileName, cause) ||
        (m_dpfSupport && !checkProfile(TAG_DPF_PROFILE, m_dpfFileName, cause)) ||
        (m_mp3Support && !checkProfile(TAG_MP3_PROFILE, m_mp3FileName, cause))) {
        return false;
    }
    if (m_plugIns.empty()) {
        cause = parsingFile + ": no PlugIn line names a device library, the station has nothing to run";
        return false;
    }
    // Only the factory function uses the port count. getDeviceCount reports 1 for every other
    // function.
    if (m_function.load() == FUNCTION_FACTORY && (m_deviceCount < 1 || m_deviceCount > portLimit)) {
        cause = parsingFile + ": tag Device_Count '" + m_deviceCountText + "' is not a port count of 1.." +
                std::to_string(portLimit);
        return false;
    }
    const size_t slash = m_sampleFileName.rfind('/');
    // For example, "samples/s.bin" gives "samples", "s.bin" gives ".", and "/s.bin" gives "/".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_sampleFileName.substr(0, slash);
    struct stat st = {};
    if (m_sampleFileName.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        cause = parsingFile + ": tag SampleFile '" + m_sampleFileName + "' names no file in an existing folder";
        return false;
    }
    // The samples are read when the file is there and written when it is not.
    const bool present = stat(m_sampleFileName.c_str(), &st) == 0;
    // A file that exists must be a regular, readable file. A missing file needs its folder to be
    // writable and searchable so it can be created.
    if (present ? !S_ISREG(st.st_mode) || access(m_sampleFileName.c_str(), R_OK) != 0
                : access(folder.c_str(), W_OK | X_OK) != 0) {
        cause = parsingFile + ": tag SampleFile '" + m_sampleFileName + "' can be neither read nor created";
        return false;
    }
    return true;
}

std::string UsbConfiguration::getOutputPath(const std::string& name) const
{
    // Places name in the log file's folder. For example, "logs/app.log" with "out.txt" gives
    // "logs/out.txt". With no folder, name is returned unchanged.
    const std::filesystem::path folder = std::filesystem::path(m_logFilename).parent_path();
    return folder.empty() ? name : (folder / name).string();
}

void UsbConfiguration::setLogLevel(int level)
{
    // A value outside 0..10 becomes 4.
    m_logLevel = (level >= 0 && level <= 10) ? level : 4;
}

int UsbConfiguration::getDeviceCount() const
{
    // Only a factory station serves several ports. Every other function serves one device.
    return m_function.load() == FUNCTION_FACTORY ? m_deviceCount : 1;
}

_CHIPSET_T UsbConfiguration::getChipSet(const std::string& name) const
{
    // A name the device library does not know gives CHIPSET_UNKNOWN.
    const CHIPSET_NAME_T* found = usbDeviceFindChipSet(name.c_str());
    return found ? found->chipSet : CHIPSET_UNKNOWN;
}

void UsbConfiguration::setChipSet(const std::string& name)
{
    m_chipSet = getChipSet(name);
    const _HW_VERSION_T* record = usbDeviceFindHwVersion(m_chipSet);
    // A chip set with no hardware record falls back to the unknown record, so m_hwVersion is never
    // null.
    m_hwVersion = record ? record : &unknownHwVersion;
}

const char* UsbConfiguration::getHwVersionName() const
{
    // Falls back to "Unknown" when the record has no name.
    return m_hwVersion->name ? m_hwVersion->name : "Unknown";
}

void UsbConfiguration::addPlugIn(const std::string& name, const std::string& value)
{
    // A later line with the same name replaces the earlier library.
    m_plugIns[name] = value;
}

void UsbConfiguration::addLocale(const std::string& word, const std::string& file)
{
    // Any other word is dropped. checkWord already refuses anything but these two.
    if (word == "sChinese") {
        m_locales[LANG_SCHINESE] = file;
    } else if (word == "tChinese") {
        m_locales[LANG_TCHINESE] = file;
    }
}

const char* UsbConfiguration::getLocaleFileName(MAVIK_LANG_T lang) const
{
    // Gives null when the language has no locale file. The returned text stays valid while the map
    // entry is not changed.
    auto found = m_locales.find(lang);
    if (found == m_locales.end()) {
        return nullptr;
    }
    CPLOG(7, "locale info for language of %s is found", found->second.c_str());
    return found->second.c_str();
}

void UsbConfiguration::addScanCodeImage(const std::string& chip, const std::string& file)
{
    m_scanCodes.list(getChipSet(chip))->push_back(file);
    // Follows the last scan code file added: a name containing "little", such as
    // "6706_little.bin", turns the big buffer off.
    m_scanBigBuffer = file.find("little") == std::string::npos;
}

void UsbConfiguration::addUdiskCodeImage(const std::string& chip, const std::string& file)
{
    m_udiskCodes.list(getChipSet(chip))->push_back(file);
}

void UsbConfiguration::addDpfCodeImage(const std::string& chip, const std::string& file)
{
    m_dpfCodes.list(getChipSet(chip))->push_back(file);
}

UsbConfiguration::CodeList* UsbConfiguration::getScanCodeList(_CHIPSET_T chipSet)
{
    return m_scanCodes.list(chipSet);
}

UsbConfiguration::CodeList* UsbConfiguration::getUdiskCodeList(_CHIPSET_T chipSet)
{
    return m_udiskCodes.list(chipSet);
}

UsbConfiguration::CodeList* UsbConfiguration::getDpfCodeList(_CHIPSET_T chipSet)
{
    return m_dpfCodes.list(chipSet);
}

void UsbConfiguration::showCodeList(const char* header, ChipCodeLists& lists, _CHIPSET_T chipSet)
{
    // A null header prints only the file lines.
    if (header) {
        CPLOG(7, "%s", header);
    }
    for (const std::string& file : *lists.list(chipSet)) {
        CPLOG(7, "\t\t : \t%s", file.c_str());
    }
}

void UsbConfiguration::show()
{
    // Logs every setting at level 7, with the password masked. Code lists are shown only for chip
    // sets 6706 and 6716, and DPF code only for CHIPSET_6716V31.
    CPLOG(7, "Tessor Application Configuration");
    CPLOG(7, "--- Device ---");
    CPLOG(7, "       Device Name : \"%s\"", m_deviceName.c_str());
    CPLOG(7, "         Device Count: %d", getDeviceCount());
    CPLOG(7, "--- User ---");
    CPLOG(7, "              Name : \"%s\"", m_userName.c_str());
    CPLOG(7, "      Display Name : \"%s\"", m_displayName.c_str());
    CPLOG(7, "         Pass Word : \"%s\"", masked(m_password));
    CPLOG(7, "            Timeout: %d s", m_timeout);
    CPLOG(7, "\t\tWatchDog_Time: %d s", m_watchDogTime);
    CPLOG(7, "         Log File: %s", m_logFilename.c_str());
    CPLOG(7, "         Log Level: %d", m_logLevel);
    CPLOG(7, "         Log Size: %d", m_logSize);
    CPLOG(7, "         Flash Profile: %s", m_flashFileName.c_str());
    CPLOG(7, "         LCD Profile: %s", m_lcdFileName.c_str());
    CPLOG(7, "         User Profile: %s", m_userFileName.c_str());
    CPLOG(7, "         DPF Profile: %s", m_dpfFileName.c_str());
    CPLOG(7, "         Mp3 Profile: %s", m_mp3FileName.c_str());
    CPLOG(7, "         Scan Sample File: %s", m_sampleFileName.c_str());
    CPLOG(7, "         Boot File: %s", m_bootFile.c_str());
    CPLOG(7, "         Login ISO File: %s", m_loginIsoFile.c_str());
    CPLOG(7, "        Scan Code : ");
    CPLOG(7, "        \t6706 : BigBuffer : \"%s\"", yesNo(m_scanBigBuffer));
    showCodeList(nullptr, m_scanCodes, CHIPSET_6706);
    showCodeList("        \t6716 : ", m_scanCodes, CHIPSET_6716);
    CPLOG(7, "        UDisk Code : ");
    showCodeList("        \t6706 : ", m_udiskCodes, CHIPSET_6706);
    showCodeList("        \t6716 : ", m_udiskCodes, CHIPSET_6716);
    showCodeList("       DPF Code : (6759)", m_dpfCodes, CHIPSET_6716V31);
    CPLOG(7, "      Support DPF : \"%s\"", onOff(m_dpfSupport));
    CPLOG(7, "      Support Mp3 : \"%s\"", onOff(m_mp3Support));
    CPLOG(7, "      ChipSet : \"%s\"", getHwVersionName());
    // Any function other than factory, including the login function, is shown as "User".
    CPLOG(7, "      Function : \"%s\"", m_function.load() == FUNCTION_FACTORY ? "Factory" : "User");
    CPLOG(7, "      Version : \"%s(%d)\"", m_version.getVersionString(), m_version.getVersion());
    for (const auto& plugIn : m_plugIns) {
        CPLOG(7, "      plugin %s : \"%s\"", plugIn.first.c_str(), plugIn.second.c_str());
    }
    for (const auto& locale : m_locales) {
        CPLOG(7, "      Language %d : \"%s\"", locale.first, locale.second.c_str());
    }
    CPLOG(7, "         Upper Ration : %d", m_upperRation);
    CPLOG(7, "         CfgTableCount : %d", m_cfgTableCount);
}

}  // namespace Tessor::schema
