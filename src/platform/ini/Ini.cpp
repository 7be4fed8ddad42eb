/*
 * Implements the profile-file calls on a per-path cache of parsed IniText. Reads go through
 * loadText, which maps the name to a host path, asks TextCache for the parse and turns away texts
 * carrying a refusal. Writes build an IniEdit, apply one change and write it, or only sync the
 * file. Each failure leaves a message in a per-thread last error.
 */
#include "platform/ini/Ini.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/ini/FileStamp.h"
#include "platform/ini/IniEdit.h"
#include "platform/ini/IniNumber.h"
#include "platform/ini/IniText.h"
#include "platform/ini/RegularFile.h"
#include "core/HostPath.h"

namespace Tessor::IO {

namespace {

// Per thread, so one thread's failure never overwrites another's message; the pointer
// iniLastErrorText returns lasts until this thread's next setIniError.
thread_local std::string lastError;

struct CachedText {
    FileStamp stamp;
    std::shared_ptr<const IniText> text;
    // The bytes parsed: a later read of the same bytes needs no parse.
    std::shared_ptr<const std::string> bytes;
};

// Parsed files by path. A settled file is read again only when its stamp
// changed; any other is read on every call, and parsed only when its bytes
// differ from the last parse. One thread parses a changed file while the
// others reading it wait for that parse.
class TextCache {
public:
    std::shared_ptr<const IniText> get(const std::string& path)
    {
        struct stat st = {};
        // A missing file drops its cache entry and reads as the shared empty text; any other stat
        // failure is an error and gives null.
        if (::stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                forget(path);
                return emptyText();
            }
            setIniError((path + ": " + strerror(errno)).c_str());
            return nullptr;
        }
        std::optional<CachedText> cached = find(path);
        // Only a settled stamp can report unchanged, so a file modified within a second of its
        // last read is always read again here.
        if (cached && cached->stamp.unchanged(st)) {
            return cached->text;
        }
        auto bytes = std::make_shared<std::string>();
        bool exists = false;
        struct timespec readAt = {};
        // The clock is read before the bytes, so the stamp's settled test measures from the start
        // of the read.
        clock_gettime(CLOCK_REALTIME, &readAt);
        if (!IniText::readBytes(path, exists, *bytes, &st)) {
            return nullptr;
        }
        if (!exists) {
            return emptyText();
        }
        const CachedText read{FileStamp(st, readAt), nullptr, bytes};
        // The bytes match the cached parse, so that parse is reused but the new stamp is stored;
        // once that stamp is settled, later calls stop at the stamp check.
        if (cached && sameBytes(*cached, read)) {
            return keep(path, cached->text, read);
        }
        // One parse lock per path. A second thread with the same new bytes waits here, then finds
        // the first thread's parse on the re-check and reuses it.
        std::lock_guard<std::mutex> parsing(*parseLockOf(path));
        cached = find(path);
        if (cached && sameBytes(*cached, read)) {
            return keep(path, cached->text, read);
        }
        auto text = std::make_shared<IniText>();
        text->parse(*bytes);
        return keep(path, text, read);
    }

    void forget(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_texts.erase(path);
    }

private:
    static std::shared_ptr<const IniText> emptyText()
    {
        static const auto empty = std::make_shared<const IniText>();
        return empty;
    }

    static bool sameBytes(const CachedText& cached, const CachedText& read)
    {
        return *cached.bytes == *read.bytes;
    }

    std::optional<CachedText> find(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_texts.find(path);
        return found != m_texts.end() ? std::optional<CachedText>(found->second) : std::nullopt;
    }

    // Records `text` as the parse of the bytes just read. The parse it
    // replaces is freed after the lock is let go, not while readers wait.
    std::shared_ptr<const IniText> keep(const std::string& path, std::shared_ptr<const IniText> text,
                                        const CachedText& read)
    {
        std::optional<CachedText> replaced;
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_texts.find(path);
        if (found == m_texts.end()) {
            m_texts.emplace(path, CachedText{read.stamp, text, read.bytes});
        } else {
            replaced = std::move(found->second);
            found->second = CachedText{read.stamp, text, read.bytes};
        }
        return text;
    }

    // Created on first use and kept for the life of the cache, so every thread asking for a path
    // gets the same mutex.
    std::shared_ptr<std::mutex> parseLockOf(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::shared_ptr<std::mutex>& lock = m_parseLocks[path];
        if (!lock) {
            lock = std::make_shared<std::mutex>();
        }
        return lock;
    }

    std::mutex m_lock;
    std::unordered_map<std::string, CachedText> m_texts;
    std::unordered_map<std::string, std::shared_ptr<std::mutex>> m_parseLocks;
};

TextCache& textCache()
{
    static TextCache cache;
    return cache;
}

}  // namespace

void setIniError(const char* text)
{
    lastError = text;
}

const char* iniLastErrorText()
{
    return lastError.c_str();
}

void forgetText(const std::string& path)
{
    textCache().forget(path);
}

namespace {

// The parsed file, shared with every other reader; null when the file
// cannot be read, or is no text the station reads.
std::shared_ptr<const IniText> loadText(const char* fileName)
{
    if (!fileName) {
        setIniError("no file name");
        return nullptr;
    }
    const std::string path = HostPath::toHost(fileName);
    std::shared_ptr<const IniText> text = textCache().get(path);
    // A text that parsed but carries a refusal is reported as an error and treated like an
    // unreadable file.
    if (text && !text->refusal().empty()) {
        setIniError((path + ": " + text->refusal()).c_str());
        return nullptr;
    }
    return text;
}

bool findValue(const char* section, const char* key, const char* fileName, std::string& value,
               bool* quoted = nullptr)
{
    if (!section || !key) {
        return false;
    }
    std::shared_ptr<const IniText> text = loadText(fileName);
    return text && text->find(section, key, value, quoted);
}

}  // namespace

bool quotedValue(const std::string& fileName, const std::string& section, const std::string& key)
{
    std::string value;
    bool quoted = false;
    return findValue(section.c_str(), key.c_str(), fileName.c_str(), value, &quoted) && quoted;
}

std::string unreadableText(const std::string& fileName)
{
    // Asks the cache directly rather than going through loadText, so a refused text still reports
    // its own unreadable() reason. A text that cannot be loaded at all reports the last error.
    std::shared_ptr<const IniText> text = textCache().get(HostPath::toHost(fileName));
    const std::string why = text ? text->unreadable() : iniLastErrorText();
    return why.empty() ? why : fileName + ": " + why;
}

}  // namespace Tessor::IO

using Tessor::IO::IniText;

bool StrToIntExA(const char* text, int hexFlag, int* result)
{
    *result = 0;
    if (!text) {
        return false;
    }
    // bits() is narrowed to int; the return tells whether any digit was read, and *result stays 0
    // for a null text.
    const Tessor::IO::IniNumber n = Tessor::IO::IniNumber::scan(text, hexFlag != 0);
    *result = static_cast<int>(n.bits());
    return n.digits;
}

std::optional<int64_t> Tessor::IO::wholeNumber(const std::string& text)
{
    const Tessor::IO::IniNumber n = Tessor::IO::IniNumber::scan(text);
    // What follows a comment mark is no part of the value: the reader stops before it.
    const size_t rest = text.find_first_not_of(" \t", n.end);
    const bool commented = rest != std::string::npos && text[rest] == ';';
    // A negative number may reach one past INT64_MAX, which is the magnitude of INT64_MIN.
    const uint64_t limit = n.negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    // "12" and "12 ; note" pass, while "12x" fails because text other than a comment follows.
    if (!n.digits || n.past64 || n.magnitude > limit || (rest != std::string::npos && !commented)) {
        return std::nullopt;
    }
    // The subtraction wraps in unsigned arithmetic, so a negative magnitude of 9223372036854775808
    // gives INT64_MIN without signed overflow.
    return n.negative ? static_cast<int64_t>(0 - n.magnitude) : static_cast<int64_t>(n.magnitude);
}

unsigned GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName)
{
    std::string value;
    if (!Tessor::IO::findValue(section, key, fileName, value)) {
        // The default is returned only when the value cannot be found; a found value is scanned
        // with the hex flag set.
        return static_cast<unsigned>(defaultValue);
    }
    int number = 0;
    (void)StrToIntExA(value.c_str(), 1, &number);  // text without digits reads as 0
    return static_cast<unsigned>(number);
}

unsigned GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, unsigned size, const char* fileName)
{
    if (!buffer || size == 0) {
        return 0;
    }
    std::string value;
    if (!Tessor::IO::findValue(section, key, fileName, value)) {
        value = defaultValue ? defaultValue : "";
    }
    // The value is cut to size - 1 and NUL-ended: size 4 with value "abcdef" gives "abc" and
    // returns 3.
    size_t count = std::min<size_t>(value.size(), size - 1);
    memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<unsigned>(count);
}

int WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName)
{
    // Section, key and value all null with a file name only hands the file to syncFile, changing
    // nothing in it.
    if (!section && !key && !value && fileName) {
        const std::string path = Tessor::HostPath::toHost(fileName);
        std::string reason;
        if (!Tessor::IO::syncFile(path, reason)) {
            Tessor::IO::setIniError((path + ": " + reason).c_str());
            return 0;
        }
        return 1;
    }
    if (!section) {
        Tessor::IO::setIniError("no section name");
        return 0;
    }
    if (!fileName) {
        Tessor::IO::setIniError("no file name");
        return 0;
    }
    Tessor::IO::IniEdit edit(fileName);
    // A null key removes the whole section, a null value removes the key, and otherwise the value
    // is set.
    if (!key) {
        edit.removeSection(section);
    } else if (!value) {
        edit.removeKey(section, key);
    } else {
        edit.setValue(section, key, value);
    }
    return edit.write() ? 1 : 0;
}

unsigned GetPrivateProfileSectionNamesA(char* buffer, unsigned size, const char* fileName)
{
    if (!buffer || size == 0) {
        return 0;
    }
    std::string list;
    std::shared_ptr<const IniText> text = Tessor::IO::loadText(fileName);
    if (text) {
        // Each name is followed by a NUL, and the closing NUL written below makes the list end in
        // two.
        for (const std::string& name : text->sectionNames()) {
            list += name;
            list += '\0';
        }
    }
    // Fewer than two bytes cannot hold the double-NUL end, so only an empty string is given.
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    if (list.size() + 1 <= size) {
        memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        if (list.empty() && size > 1) {
            buffer[1] = '\0';
        }
        return static_cast<unsigned>(list.size());
    }
    // The list is too long, so its first size - 2 bytes are kept and two NULs close them. Size 10
    // with "abc\0defgh\0" keeps "abc\0defg" and returns 8.
    memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}
