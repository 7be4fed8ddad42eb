/*
 * Walks a copy source once, breadth first. The constructor stats the source; for a folder it calls
 * walk on each entry of m_folders while walk appends the subfolders it finds, so every parent
 * comes before its children. A single file becomes the only entry of one folder with an empty
 * relative path. take stats each entry through links and records what later checks compare
 * against, walk sums bytes and entries, and checkNames tests each folder's names. whyChanged and
 * open later hold the file system against the recorded device, inode, size and time. An entry
 * refusal ends the walk, while a name refusal only ends further name checks.
 */
#include "platform/taval/CopySource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

#include "core/PrintableText.h"
#include "platform/ini/RegularFile.h"
#include "platform/taval/FatLimits.h"
#include "platform/taval/FatName.h"

namespace Tessor::taval {

namespace fs = std::filesystem;

namespace {

// A path under the source as a cause names it: on one line, and bytes that
// are no UTF-8 escaped.
std::string shownPath(const std::string& relative)
{
    return FatName::isUtf8(relative) ? printableLine(relative) : printableText(relative);
}

// For example, 2 s and 5 ns give 2000000005.
int64_t nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Why the volume cannot take `name` as given; empty when it can.
std::string whyNameRefused(const std::string& name)
{
    // The hold check comes first, so a name the volume cannot store at all is reported for that
    // reason and not for whyNotKept's.
    if (std::string why = FatName::whyNotHeld(name); !why.empty()) {
        return why;
    }
    return FatName::whyNotKept(name);
}

}  // namespace

CopySource::CopySource(const std::string& source, const StopCheck& stop) : m_root(source)
{
    struct stat top = {};
    // A failing stat leaves m_folders empty, with refusal() naming the source.
    if (::stat(source.c_str(), &top) != 0) {
        m_entryRefusal = "nothing to copy at " + source;
        return;
    }
    Folder folder;
    folder.device = top.st_dev;
    folder.inode = top.st_ino;
    if (S_ISDIR(top.st_mode)) {
        m_folders.push_back(std::move(folder));
        // The bound is reread on each pass because walk appends subfolders. The loop ends at the
        // first entry refusal or stop request.
        for (int index = 0; index < int(m_folders.size()) && m_entryRefusal.empty() && !m_stopped; ++index) {
            walk(index, stop);
        }
        return;
    }
    m_folders.push_back(std::move(folder));
    Entry entry;
    // Index -1 tells take there is no folder: the path is the root itself, and the shown name is
    // the bare file name.
    m_entryRefusal = take(-1, m_root.filename().string(), &entry);
    if (m_entryRefusal.empty()) {
        m_entries = 1;
        m_bytes = entry.bytes;
        m_folders[0].directoryEntries = entry.directoryEntries;
        m_folders[0].entries.push_back(std::move(entry));
        // Totals and name checks apply only when take accepted the file.
        checkNames(m_folders[0]);
    }
}

std::string CopySource::shown(const Folder& folder, const Entry& entry) const
{
    // Folder "a/b" with entry "c" shows as a/b/c; in the top folder it shows as just c.
    return shownPath(folder.relative.empty() ? entry.name : folder.relative + "/" + entry.name);
}

std::string CopySource::shown(const Folder& folder) const
{
    return shownPath(folder.relative);
}

std::string CopySource::take(int index, const std::string& name, Entry* entry) const
{
    const Folder* folder = index >= 0 ? &m_folders[size_t(index)] : nullptr;
    entry->name = name;
    entry->path = folder != nullptr ? m_root / folder->relative / name : m_root;
    const std::string shownName = folder != nullptr ? shown(*folder, *entry) : shownPath(name);
    struct stat st = {};
    // stat follows links. When it fails, lstat tells a broken or looping link apart from an
    // unreadable entry, and errno is saved first because lstat may overwrite it.
    if (::stat(entry->path.c_str(), &st) != 0) {
        const int error = errno;
        struct stat link = {};
        if (::lstat(entry->path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            std::error_code ec;
            const std::string target = fs::read_symlink(entry->path, ec).string();
            return shownName + ": a link " +
                   (error == ELOOP ? std::string("that leads round in a loop")
                                   : error == ENOENT ? "to nothing (" + shownPath(target) + ")"
                                                     : "that cannot be followed: " + std::string(std::strerror(error)));
        }
        return shownName + ": it cannot be read: " + std::strerror(error);
    }
    // Only regular files count bytes; a folder counts 0.
    entry->bytes = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    entry->modified = nanoseconds(st.st_mtim);
    entry->device = st.st_dev;
    entry->inode = st.st_ino;
    entry->nameUnits = FatName::longName(name).size();
    entry->directoryEntries = FatName::directoryEntries(name);
    // A folder's place among the folders is the walk's to give.
    entry->folder = S_ISDIR(st.st_mode) ? 0 : -1;
    if (S_ISDIR(st.st_mode)) {
        // A folder reached through a link that matches the folder being read, or one of its
        // ancestors, would recurse forever and is refused.
        return leadsAbove(*entry, index) ? shownName + ": a link to a folder it lies in, which would be copied "
                                                       "into itself without end"
                                         : std::string();
    }
    if (!S_ISREG(st.st_mode)) {
        // A FIFO or a device could hold whoever reads it for good.
        return printableLine(entry->path.string()) + " is not a regular file";
    }
    if (entry->bytes > FatLimits::LARGEST_FILE) {
        return shownName + ": its " + std::to_string(entry->bytes) + " bytes are more than a FAT file can hold (" +
               std::to_string(FatLimits::LARGEST_FILE) + " bytes)";
    }
    return {};
}

bool CopySource::leadsAbove(const Entry& entry, int index) const
{
    // Climbs parent links from index up to the top, whose parent is -1, comparing device and
    // inode. With index -1 nothing is compared and the result is false.
    for (int at = index; at >= 0; at = m_folders[size_t(at)].parent) {
        if (m_folders[size_t(at)].device == entry.device && m_folders[size_t(at)].inode == entry.inode) {
            return true;
        }
    }
    return false;
}

void CopySource::walk(int index, const StopCheck& stop)
{
    const fs::path folder = m_root / m_folders[size_t(index)].relative;
    std::error_code ec;
    std::vector<std::string> names;
    // An iteration error lands in ec and ends the loop, so a folder read only partway is refused
    // rather than copied with entries missing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (stop && stop()) {
            m_stopped = true;
            return;
        }
        names.push_back(it->path().filename().string());
    }
    if (ec) {
        m_entryRefusal = "the folder " + printableLine(folder.string()) + " cannot be read: " + ec.message();
        return;
    }
    // Sorting makes entries, folder indices and the first refusal come out the same on every walk,
    // whatever order the directory lists them in.
    std::sort(names.begin(), names.end());
    // Entries stay local until the loop ends; m_folders grows inside the loop, so a reference into
    // it would not survive.
    std::vector<Entry> entries(names.size());
    uint64_t directoryEntries = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (stop && stop()) {
            m_stopped = true;
            return;
        }
        m_entryRefusal = take(index, names[i], &entries[i]);
        if (!m_entryRefusal.empty()) {
            return;
        }
        ++m_entries;
        m_bytes += entries[i].bytes;
        directoryEntries += entries[i].directoryEntries;
        if (entries[i].folder >= 0) {
            // The entry points at the Folder appended next, which the constructor's loop reaches
            // after the folders already queued.
            entries[i].folder = int(m_folders.size());
            const Folder& outer = m_folders[size_t(index)];
            Folder inner;
            inner.relative = outer.relative.empty() ? names[i] : outer.relative + "/" + names[i];
            // The count includes the separating slash: a 3-unit name under "ab" (2 units) gives
            // 2+1+3 = 6, and at the top it gives just 3.
            inner.relativeUnits = (outer.relative.empty() ? 0 : outer.relativeUnits + 1) + entries[i].nameUnits;
            inner.parent = index;
            inner.device = entries[i].device;
            inner.inode = entries[i].inode;
            m_folders.push_back(std::move(inner));
        }
    }
    m_folders[size_t(index)].entries = std::move(entries);
    m_folders[size_t(index)].directoryEntries = directoryEntries;
    // Only the first name refusal is kept, so once one is found later folders skip the check.
    if (m_nameRefusal.empty()) {
        checkNames(m_folders[size_t(index)]);
    }
}

void CopySource::checkNames(const Folder& folder)
{
    // Names the volume would keep as one first, so both are named whichever
    // of them another check would refuse alone: as mtools folds them, or as
    // Windows does.
    std::map<std::wstring, const Entry*> keys;
    std::map<std::u16string, const Entry*> windowsKeys;
    for (const Entry& entry : folder.entries) {
        // Names the volume cannot hold at all are left to the second loop rather than reported as
        // clashes.
        if (!FatName::whyNotHeld(entry.name).empty()) {
            continue;
        }
        const auto [kept, fresh] = keys.emplace(FatName::volumeKey(entry.name), &entry);
        const auto [windowsKept, windowsFresh] = windowsKeys.emplace(FatName::windowsKey(entry.name), &entry);
        // A clash on the volume key takes precedence over one on the Windows key. The entry that
        // came earlier in sorted order is named first.
        const Entry* other = !fresh ? kept->second : !windowsFresh ? windowsKept->second : nullptr;
        if (other != nullptr) {
            m_nameRefusal = "'" + shown(folder, *other) + "' and '" + shown(folder, entry) +
                            "': the volume would keep these names as one, as it drops trailing dots and blanks and "
                            "does not tell letter case apart";
            return;
        }
    }
    // This loop is reached only when no two names clash.
    for (const Entry& entry : folder.entries) {
        if (const std::string why = whyNameRefused(entry.name); !why.empty()) {
            m_nameRefusal = shown(folder, entry) + ": " + why;
            return;
        }
    }
}

std::string CopySource::whyChanged(const Folder& folder, const Entry& entry) const
{
    struct stat st = {};
    if (::stat(entry.path.c_str(), &st) != 0) {
        // A folder on its path made unreadable is no removal.
        const int error = errno;
        // Only a missing entry, or a path part that is no longer a folder, counts as a removal;
        // any other error reports the read failure.
        if (error != ENOENT && error != ENOTDIR) {
            return shown(folder, entry) + ": it cannot be read: " + std::strerror(error);
        }
        // When the root itself is gone, the message names the whole copy folder instead of the
        // entry.
        return ::stat(m_root.c_str(), &st) != 0 && errno == ENOENT
                   ? printableLine(m_root.string()) + ": the copy folder was removed while it was copied"
                   : shown(folder, entry) + ": it was removed while it was copied";
    }
    // Another file put in its place, or a FIFO, is a change too.
    const bool same = st.st_dev == entry.device && st.st_ino == entry.inode &&
                      (entry.folder >= 0 ? S_ISDIR(st.st_mode)
                                         : S_ISREG(st.st_mode) && uint64_t(st.st_size) == entry.bytes &&
                                               nanoseconds(st.st_mtim) == entry.modified);
    return same ? std::string() : shown(folder, entry) + ": it changed while it was copied";
}

int CopySource::open(const Folder& folder, const Entry& entry, std::string* refusal) const
{
    std::string reason;
    const int fd = IO::openRegularFile(entry.path.string(), reason);
    struct stat st = {};
    // The descriptor must have the device and inode found by the walk, so a file swapped in
    // between walk and open is not read.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == entry.device && st.st_ino == entry.inode) {
        return fd;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    *refusal = whyChanged(folder, entry);
    // An empty whyChanged means the name now leads to the walked file again. Then either the open
    // itself failed, or the descriptor belonged to another file, and that is reported directly.
    if (refusal->empty()) {
        // Another file was opened than the one its name leads to now.
        *refusal =
            shown(folder, entry) + (fd >= 0 ? ": it changed while it was copied" : ": it cannot be read: " + reason);
    }
    return -1;
}

}  // namespace Tessor::taval
