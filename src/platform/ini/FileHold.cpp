/*
 * Takes a settings file for this process by opening its folder and the file and binding two
 * PlaceHold sockets: one for the place (the folder's identity plus the name) and one for the
 * file's own identity. Holds that were taken are listed process-wide, where `of` finds them, and
 * are unlisted on destruction. read and replace first ask changed() whether the path still leads
 * to the held file in the held folder; if it does not, lose() records why and closes everything
 * for good. replace writes through the held folder's descriptor and moves the file hold onto the
 * file it renamed into place.
 */
#include "platform/ini/FileHold.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/HostPath.h"
#include "platform/ini/PlaceHold.h"
#include "platform/ini/RegularFile.h"

namespace Tessor::IO {

namespace {

// The holds of this process and their state, for the writes of any thread.
std::mutex& holdsLock()
{
    // One lock guards the list of holds and also every read and replace, so reads and writes of
    // all held files in the process run one at a time.
    static std::mutex lock;
    return lock;
}

std::vector<FileHold*>& holds()
{
    static std::vector<FileHold*> all;
    return all;
}

std::string absolutePath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path made = std::filesystem::absolute(path, ec);
    // On error the path is kept as given; otherwise it is normalised without touching the disk, so
    // "/a/./b/../c.ini" becomes "/a/c.ini".
    return ec ? path : made.lexically_normal().string();
}

}  // namespace

FileHold::FileHold(const std::string& path)
{
    const std::string host = HostPath::toHost(path);
    m_path = absolutePath(host);
    char real[PATH_MAX];
    if (realpath(host.c_str(), real) == nullptr) {
        m_reason = host + ": " + std::strerror(errno);
        return;
    }
    const std::string file = real;
    const size_t slash = file.rfind('/');
    // A file directly under the root has its last slash at 0, so its folder is "/" rather than
    // empty.
    const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
    m_name = file.substr(slash + 1);
    struct stat st = {};
    m_folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0 || ::fstat(m_folderFd, &st) != 0) {
        m_reason = folder + ": " + std::strerror(errno);
        letGo();
        return;
    }
    m_folder = identityOf(st);
    m_fileFd = openRegularFile(file, m_reason);
    if (m_fileFd < 0 || ::fstat(m_fileFd, &st) != 0) {
        m_reason = file + ": " + (m_fileFd < 0 ? m_reason : std::strerror(errno));
        letGo();
        return;
    }
    m_file = identityOf(st);
    if (st.st_nlink > 1) {
        m_outcome = Outcome::MoreNames;
        m_reason = std::to_string(st.st_nlink);
        letGo();
        return;
    }
    // The file socket is bound only after the place socket succeeds. When either bind fails, errno
    // from that bind picks the outcome: EADDRINUSE gives HeldElsewhere, and any other error gives
    // Unavailable.
    m_placeSocket = PlaceHold::bindPlace(m_folder.device, m_folder.inode, m_name);
    if (m_placeSocket >= 0) {
        m_fileSocket = PlaceHold::bindFile(m_file.device, m_file.inode);
    }
    if (m_placeSocket < 0 || m_fileSocket < 0) {
        m_outcome = errno == EADDRINUSE ? Outcome::HeldElsewhere : Outcome::Unavailable;
        m_reason = std::strerror(errno);
        letGo();
        return;
    }
    m_outcome = Outcome::Taken;
    // Only a hold that reached Taken is listed, so `of` never returns one that failed.
    const std::lock_guard<std::mutex> guard(holdsLock());
    holds().push_back(this);
}

FileHold::~FileHold()
{
    {
        const std::lock_guard<std::mutex> guard(holdsLock());
        std::vector<FileHold*>& all = holds();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    letGo();
}

FileHold* FileHold::of(const std::string& hostPath)
{
    const std::string path = absolutePath(hostPath);
    struct stat st = {};
    // stat follows the given path as it stands now; a lost hold is matched only by its path, since
    // its file is no longer held open.
    const bool found = ::stat(hostPath.c_str(), &st) == 0;
    const std::lock_guard<std::mutex> guard(holdsLock());
    for (FileHold* hold : holds()) {
        if (hold->m_path == path || (found && hold->m_lost.empty() && identityOf(st) == hold->m_file)) {
            return hold;
        }
    }
    return nullptr;
}

std::string FileHold::changed() const
{
    struct stat named = {};
    if (::stat(m_path.c_str(), &named) != 0) {
        return errno == ENOENT ? "no file stands at its path any more (renamed, moved or removed)"
                               : std::string(std::strerror(errno));
    }
    if (identityOf(named) != m_file) {
        char real[PATH_MAX];
        struct stat folder = {};
        const std::string file = realpath(m_path.c_str(), real) != nullptr ? real : "";
        const bool sameFolder = !file.empty() &&
                                ::stat(file.substr(0, std::max<size_t>(file.rfind('/'), 1)).c_str(), &folder) == 0 &&
                                identityOf(folder) == m_folder;
        return sameFolder ? "the file at its path is another than the one this station last wrote (replaced, or "
                            "renamed)"
                          : "its path leads to another folder than the one this station holds (the folder moved or "
                            "replaced, or a link on the path leads elsewhere)";
    }
    struct stat inFolder = {};
    // Looked up by name inside the held folder's descriptor, without following a link, so a file
    // moved out of that folder is caught even when the path still resolves to it.
    if (::fstatat(m_folderFd, m_name.c_str(), &inFolder, AT_SYMLINK_NOFOLLOW) != 0 || identityOf(inFolder) != m_file) {
        return "the file this station last wrote has left the folder it holds (moved)";
    }
    if (named.st_nlink > 1) {
        return "the file has " + std::to_string(named.st_nlink) +
               " names now (a hard link), which a write would part";
    }
    return std::string();
}

bool FileHold::stillHeld(std::string& reason)
{
    // changed() runs only while the hold stands; once the hold is lost, the first reason is
    // reported on every later call and the file is never looked at again.
    if (m_lost.empty()) {
        if (const std::string what = changed(); !what.empty()) {
            lose(what);
        }
    }
    reason = m_lost;
    return m_lost.empty();
}

bool FileHold::read(std::string& bytes, std::string& reason)
{
    const std::lock_guard<std::mutex> guard(holdsLock());
    if (!stillHeld(reason)) {
        return false;
    }
    bytes.clear();
    // The descriptor is kept across reads, so it is rewound to the start first.
    if (::lseek(m_fileFd, 0, SEEK_SET) != 0 || !readAll(m_fileFd, bytes)) {
        reason = m_path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool FileHold::replace(const std::string& bytes, std::string& reason)
{
    const std::lock_guard<std::mutex> guard(holdsLock());
    if (!stillHeld(reason)) {
        return false;
    }
    struct stat old = {};
    if (::fstat(m_fileFd, &old) != 0) {
        reason = m_path + ": " + std::strerror(errno);
        return false;
    }
    // The folder held, wherever a path to it leads now.
    const std::string target = "/proc/self/fd/" + std::to_string(m_folderFd) + "/" + m_name;
    struct stat made = {};
    std::string failure;
    const bool written = replaceFile(target, bytes.data(), bytes.size(), &old, failure, nullptr, true, &made);
    struct stat now = {};
    // A rename landed when replaceFile filled in `made` and the name in the held folder now leads
    // to that file. This is followed even when the write itself reports failure.
    const bool renamed = made.st_nlink != 0 && ::fstatat(m_folderFd, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                         identityOf(now) == identityOf(made);
    if (renamed) {
        // A file of another name still holds what the write replaced.
        if (::fstat(m_fileFd, &old) != 0 || old.st_nlink != 0) {
            lose("the file this station last wrote kept another name as it was written over (renamed or linked)");
            reason = m_lost;
            return false;
        }
        const int file = ::openat(m_folderFd, m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const int socket = file >= 0 && ::fstat(file, &now) == 0 && identityOf(now) == identityOf(made)
                               ? PlaceHold::bindFile(made.st_dev, made.st_ino)
                               : -1;
        if (socket < 0) {
            const std::string why = std::strerror(errno);
            if (file >= 0) {
                ::close(file);
            }
            lose("the file written cannot be held: " + why);
            reason = m_lost;
            return false;
        }
        ::close(m_fileSocket);
        ::close(m_fileFd);
        m_fileSocket = socket;
        m_fileFd = file;
        m_file = identityOf(made);
    }
    if (!written) {
        reason = m_path + ": " + failure;
    }
    return written;
}

void FileHold::lose(const std::string& why)
{
    m_lost = m_path + " no longer leads to the file this station holds: " + why +
             "; the station writes it no more until it is started again";
    letGo();
}

void FileHold::letGo()
{
    // Each descriptor is set to -1 once closed, so letGo can run again (from lose and then the
    // destructor) without closing anything twice.
    for (int* fd : {&m_placeSocket, &m_fileSocket, &m_fileFd, &m_folderFd}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

}  // namespace Tessor::IO
