#include "platform/ini/IniEdit.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/HostPath.h"
#include "platform/ini/FileHold.h"
#include "platform/ini/Ini.h"
#include "platform/ini/IniText.h"

namespace Tessor::IO {

namespace {

// Edits of one process take turns, so no change of one is lost to another.
std::mutex& writeLock()
{
    static std::mutex lock;
    return lock;
}

bool sameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool sectionListed(const IniText& text, const std::string& section)
{
    const std::vector<std::string>& names = text.sectionNames();
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return sameName(name, section); });
}

bool readFile(FileHold* hold, const std::string& path, bool& exists, std::string& bytes)
{
    if (!hold) {
        return IniText::readBytes(path, exists, bytes, nullptr);
    }
    std::string reason;
    exists = hold->read(bytes, reason);
    if (!exists) {
        setIniError(reason.c_str());
    }
    return exists;
}

}  // namespace

IniEdit::IniEdit(std::string fileName) : m_fileName(std::move(fileName))
{
}

void IniEdit::setValue(const std::string& section, const std::string& key, const std::string& value)
{
    setValue(section, key, IniValue{value});
}

void IniEdit::setValue(const std::string& section, const std::string& key, IniValue value)
{
    m_changes.push_back(Change{section, key, std::move(value)});
}

void IniEdit::removeKey(const std::string& section, const std::string& key)
{
    m_changes.push_back(Change{section, key, std::nullopt});
}

void IniEdit::removeSection(const std::string& section)
{
    m_changes.push_back(Change{section, std::nullopt, std::nullopt});
}

bool IniEdit::covers(const Change& later, const Change& change)
{
    // A section removed and then written again holds what was written.
    return sameName(later.section, change.section) &&
           (!later.key || !change.key || sameName(*later.key, *change.key));
}

bool IniEdit::write() const
{
    const std::string path = HostPath::toHost(m_fileName);
    std::lock_guard<std::mutex> guard(writeLock());
    // A held file is read and written through its hold, where it holds it.
    FileHold* const hold = FileHold::of(path);
    // The edit starts from the file as it is now, whatever was cached.
    std::string old;
    bool exists = false;
    if (!readFile(hold, path, exists, old)) {
        return false;
    }
    IniText text;
    text.parse(old);
    // A file that is no text the station reads is not written over.
    if (!text.refusal().empty()) {
        setIniError((path + ": " + text.refusal()).c_str());
        return false;
    }
    for (const Change& change : m_changes) {
        // Any line end, of any of the forms a file may hold, would split the line.
        for (const std::string* given : {&change.section, change.key ? &*change.key : nullptr,
                                         change.value ? &change.value->text : nullptr}) {
            if (given && given->find_first_of("\r\n") != std::string::npos) {
                setIniError((path + ": [" + change.section + "] " + change.key.value_or("") +
                             " cannot hold a line end")
                                .c_str());
                return false;
            }
        }
        if (!change.key) {
            text.removeSection(change.section);
        } else if (!change.value) {
            text.removeKey(change.section, *change.key);
        } else if (!text.setValue(change.section, *change.key, *change.value)) {
            setIniError((path + ": " + iniLastErrorText()).c_str());
            return false;
        }
    }
    const std::string bytes = text.bytes();
    if (bytes == old) {
        return true;
    }
    // Each change as the file would read it back: a name or value the file
    // cannot hold as written (a line end in it, a ']' in a section name, a
    // blank at a name's end, a '=' in a key) is refused before anything is written.
    IniText written;
    written.parse(bytes);
    for (size_t i = 0; i < m_changes.size(); ++i) {
        const Change& change = m_changes[i];
        if (std::any_of(m_changes.begin() + long(i) + 1, m_changes.end(),
                        [&](const Change& later) { return covers(later, change); })) {
            continue;
        }
        std::string value;
        const bool found = change.key ? written.find(change.section, *change.key, value)
                                      : sectionListed(written, change.section);
        const bool readsBack =
            change.value ? change.value->heldBy(found ? std::optional<std::string>(value) : std::nullopt) : !found;
        if (!readsBack) {
            const bool secret = change.key && strcasestr(change.key->c_str(), "password") != nullptr;
            const std::string what = "[" + change.section + "]" + (change.key ? " " + *change.key : "");
            setIniError((path + ": " + what +
                         (change.value ? (secret ? std::string(" with its value") : "=" + change.value->text) : " removed") +
                         " would not read back as written")
                            .c_str());
            return false;
        }
    }
    std::string reason;
    const bool saved = hold ? hold->replace(bytes, reason) : text.save(path);
    forgetText(path);
    if (!saved) {
        if (hold) {
            setIniError(reason.c_str());
        }
        return false;
    }
    std::string back;
    if (!readFile(hold, path, exists, back)) {
        return false;
    }
    if (back != bytes) {
        setIniError((path + ": the file written reads back otherwise").c_str());
        return false;
    }
    return true;
}

}  // namespace Tessor::IO
