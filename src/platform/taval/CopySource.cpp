#include "platform/taval/CopySource.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <system_error>

#include "core/PrintableText.h"
#include "platform/taval/FatName.h"

namespace Tessor::taval {

namespace fs = std::filesystem;

namespace {

// A path under the source as a cause names it: on one line, and bytes that
// are no UTF-8 escaped.
std::string shown(const std::string& relative)
{
    return FatName::isUtf8(relative) ? printableLine(relative) : printableText(relative);
}

// Why the volume cannot take `name` as given; empty when it can.
std::string whyNameRefused(const std::string& name)
{
    if (std::string why = FatName::whyNotHeld(name); !why.empty()) {
        return why;
    }
    if (std::string why = FatName::whyNotKept(name); !why.empty()) {
        return why;
    }
    if (FatName::shortNameBeyondAscii(name)) {
        return "this volume would keep its name as a short name of code page 850, which reads otherwise in GBK; a "
               "name of plain letters, or one given a long name (longer, or of mixed case), is kept as given";
    }
    return {};
}

}  // namespace

CopySource::CopySource(const std::string& source) : m_root(source)
{
    std::error_code ec;
    if (fs::is_directory(m_root, ec)) {
        walk(m_root);
        return;
    }
    const uintmax_t size = fs::file_size(m_root, ec);
    m_bytes = ec ? 0 : size;
    m_entries = 1;
    const std::string name = m_root.filename().string();
    checkNames({{name, name}});
}

void CopySource::walk(const fs::path& folder)
{
    struct stat seen = {};
    if (::stat(folder.c_str(), &seen) != 0 || !m_walked.insert({seen.st_dev, seen.st_ino}).second) {
        return;
    }
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(*it);
    }
    if (ec) {
        m_notFiles = "the folder " + folder.string() + " cannot be read: " + ec.message();
        return;
    }
    std::sort(entries.begin(), entries.end());
    std::vector<std::pair<std::string, std::string>> names;
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : entries) {
        ++m_entries;
        // Lexically: a symbolic link is named by its own path, not its target's.
        names.emplace_back(entry.path().filename().string(), entry.path().lexically_relative(m_root).string());
        if (entry.is_directory(ec)) {
            folders.push_back(entry.path());
        } else if (entry.is_regular_file(ec)) {
            m_bytes += entry.file_size(ec);
        } else {
            m_notFiles = entry.path().string() + " is not a regular file";
            return;
        }
    }
    if (m_name.empty()) {
        checkNames(names);
    }
    for (const fs::path& inner : folders) {
        walk(inner);
        if (!m_notFiles.empty()) {
            return;
        }
    }
}

void CopySource::checkNames(const std::vector<std::pair<std::string, std::string>>& names)
{
    // Names the volume would keep as one first, so both are named whichever
    // of them another check would refuse alone.
    std::map<std::wstring, const std::string*> keys;
    for (const auto& [name, relative] : names) {
        if (!FatName::whyNotHeld(name).empty()) {
            continue;
        }
        const auto [kept, fresh] = keys.emplace(FatName::volumeKey(name), &relative);
        if (!fresh) {
            m_name = "'" + shown(*kept->second) + "' and '" + shown(relative) +
                     "': the volume would keep these names as one, as it drops trailing dots and blanks and does not "
                     "tell letter case apart";
            return;
        }
    }
    for (const auto& [name, relative] : names) {
        if (const std::string why = whyNameRefused(name); !why.empty()) {
            m_name = shown(relative) + ": " + why;
            return;
        }
    }
}

}  // namespace Tessor::taval
