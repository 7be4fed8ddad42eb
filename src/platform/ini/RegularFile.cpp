#include "platform/ini/RegularFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Tessor::IO {

int openRegularFile(const std::string& path, std::string& reason, bool* missing, bool writable)
{
    if (missing) {
        *missing = false;
    }
    // Non-blocking, so a FIFO without a writer cannot hold the open.
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (missing) {
            *missing = errno == ENOENT;
        }
        reason = std::strerror(errno);
        return -1;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
        ::close(fd);
        return -1;
    }
    // Reads of a regular file block as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool readAll(int fd, std::string& bytes)
{
    // Read in one piece where the size is known: a large file is not copied
    // again each time the text grows.
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        bytes.reserve(bytes.size() + size_t(st.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

FILE* createWritableFile(const std::string& path, std::string& reason)
{
    // Read and write, so a FIFO opens at once and is refused below.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        reason = "is not a regular file";
        ::close(fd);
        return nullptr;
    }
    if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* stream = fdopen(fd, "w+");
    if (stream == nullptr) {
        reason = std::strerror(errno);
        ::close(fd);
    }
    return stream;
}

namespace {

// A temporary file of replaceFile, made and locked for this write; -1 with
// errno set when none can be made.
int makeTemporaryFile(const std::string& path, std::string& name)
{
    // A start-up clearing leftovers may take the file between its making
    // and its lock: it is then made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        name = path + TEMPORARY_MARK + "XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            return -1;
        }
        struct stat st = {};
        if (::flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) {
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Whether `name` is one replaceFile gives its temporary files.
bool isTemporaryName(const std::string& name)
{
    const size_t mark = name.rfind(TEMPORARY_MARK);
    const size_t random = mark + sizeof TEMPORARY_MARK - 1;
    return mark != std::string::npos && mark > 0 && name.size() == random + 6 &&
           std::all_of(name.begin() + long(random), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes a leftover no running write holds; the lock a write holds is
// gone with the process that held it.
bool removeUnheld(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st = {};
    const bool removed = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         namesFile(path, fd) && unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

// Makes the names of the folder holding `path` durable.
bool syncFolder(const std::string& path, std::string& reason)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) {
        reason = std::strerror(errno);
        if (dir >= 0) {
            ::close(dir);
        }
        return false;
    }
    ::close(dir);
    return true;
}

// The extended attributes of the file `path` names (its access lists and
// labels among them) given to the file open as `fd`: each that the process
// may set; the others are left, as the mode is where the owner cannot be.
void copyAttributes(const std::string& path, int fd)
{
    const ssize_t listed = ::listxattr(path.c_str(), nullptr, 0);
    if (listed <= 0) {
        return;
    }
    std::vector<char> names(static_cast<size_t>(listed));
    const ssize_t length = ::listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(names.data() + at)) + 1) {
        const char* attribute = names.data() + at;
        const ssize_t size = ::getxattr(path.c_str(), attribute, nullptr, 0);
        if (size < 0) {
            continue;
        }
        std::vector<char> value(static_cast<size_t>(size));
        const ssize_t got = ::getxattr(path.c_str(), attribute, value.data(), value.size());
        if (got >= 0 && ::fsetxattr(fd, attribute, value.data(), static_cast<size_t>(got), 0) != 0) {
            // Not ours to set (another's label, a trusted name): left out.
        }
    }
}

}  // namespace

bool replaceFile(const std::string& path, const void* data, size_t size, const struct stat* replaced,
                 std::string& reason, bool* notCreated, bool synced, struct stat* made)
{
    if (made) {
        *made = {};
    }
    std::string name;
    const int fd = makeTemporaryFile(path, name);
    if (notCreated) {
        *notCreated = fd < 0;
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n <= 0) {
            reason = n < 0 ? std::strerror(errno) : "nothing written";
            ::close(fd);
            unlink(name.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // mkstemp makes the file private: a private file replaced stays private,
    // a new one is shared like any other.
    if (replaced != nullptr) {
        if (fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
            // Only the owner's own files can be given away; the mode still holds.
        }
        fchmod(fd, replaced->st_mode & 07777);
        copyAttributes(path, fd);
    } else {
        fchmod(fd, 0644);
    }
    // The close reports what the write left unsaid; a second descriptor
    // keeps the file locked until it has its name.
    if (made && ::fstat(fd, made) != 0) {
        *made = {};
    }
    const int lock = ::dup(fd);
    if (lock < 0 || (synced && ::fsync(fd) != 0) || ::close(fd) != 0 || rename(name.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        unlink(name.c_str());
        if (lock >= 0) {
            ::close(lock);
        } else {
            ::close(fd);
        }
        return false;
    }
    ::close(lock);
    return !synced || syncFolder(path, reason);
}

int removeLeftovers(const std::string& folder, bool recursive)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> leftovers;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!recursive) {
            it.disable_recursion_pending();
        }
        std::error_code status;
        if (isTemporaryName(it->path().filename().string()) && it->is_regular_file(status)) {
            leftovers.push_back(it->path().string());
        }
    }
    return int(std::count_if(leftovers.begin(), leftovers.end(), removeUnheld));
}

bool namesFile(const std::string& path, int fd)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
           held.st_dev == named.st_dev;
}

bool syncFile(const std::string& named, std::string& reason)
{
    // A file behind a link was renamed into the folder of the file, not of the link.
    char real[PATH_MAX];
    if (realpath(named.c_str(), real) == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    const std::string path = real;
    const int fd = openRegularFile(path, reason);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced) {
        reason = std::strerror(errno);
    }
    ::close(fd);
    if (!synced) {
        return false;
    }
    return syncFolder(path, reason);
}

}  // namespace Tessor::IO
