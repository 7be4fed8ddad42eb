// Preloaded into a tool (LD_PRELOAD) to tell what of one folder a power cut
// would keep: what a file held when it was last synced, and which file each
// name led to when the folder was last synced. Each sync of a file in
// SYNCED_FILES_FOLDER, or of that folder, writes that state into
// SYNCED_FILES_STORE (see support/SyncedFolder.h, which lays it out first
// and rebuilds the folder from it after the tool is killed). A write made
// durable some other way (O_SYNC, msync) is not seen: it counts as lost.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

pthread_mutex_t storeLock = PTHREAD_MUTEX_INITIALIZER;

struct Watched {
    std::string folder;  // its real path
    std::string store;
    struct stat identity = {};
};

// Empty folder when the tool runs without a store.
const Watched& watched()
{
    static const Watched w = [] {
        Watched made;
        const char* folder = std::getenv("SYNCED_FILES_FOLDER");
        const char* store = std::getenv("SYNCED_FILES_STORE");
        char real[PATH_MAX];
        if (folder && store && realpath(folder, real) && stat(real, &made.identity) == 0) {
            made.folder = real;
            made.store = store;
        }
        return made;
    }();
    return w;
}

bool writeWhole(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// Puts `name` in the store whole, or leaves the one before.
void storeFile(const std::string& name, const std::string& bytes)
{
    const std::string path = watched().store + "/" + name;
    const std::string part = path + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    const bool written = writeWhole(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (!written || ::rename(part.c_str(), path.c_str()) != 0) {
        ::unlink(part.c_str());
    }
}

// The names of the folder and the file each leads to, one "inode<TAB>name" a line.
void keepListing()
{
    DIR* dir = opendir(watched().folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::string listing;
    while (const dirent* entry = readdir(dir)) {
        struct stat st = {};
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            listing += std::to_string(st.st_ino) + "\t" + entry->d_name + "\n";
        }
    }
    closedir(dir);
    storeFile("listing", listing);
}

void keepContent(ino_t inode, int from)
{
    std::string bytes;
    char buffer[8192];
    off_t at = 0;
    for (ssize_t n; (n = ::pread(from, buffer, sizeof buffer, at)) > 0; at += n) {
        bytes.append(buffer, size_t(n));
    }
    storeFile("inode-" + std::to_string(inode), bytes);
}

// Whether the file open as `fd` stands in the watched folder.
bool inWatchedFolder(int fd)
{
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) {
        return false;
    }
    const std::string path(target, size_t(n));
    const size_t slash = path.rfind('/');
    return slash != std::string::npos && path.compare(0, slash, watched().folder) == 0 &&
           slash == watched().folder.size();
}

// What a sync of `fd` makes durable, put in the store before the sync
// itself: the tool cannot go on before it returns.
void keepSynced(int fd)
{
    if (watched().folder.empty()) {
        return;
    }
    const int saved = errno;
    struct stat st = {};
    if (fstat(fd, &st) == 0) {
        pthread_mutex_lock(&storeLock);
        if (S_ISDIR(st.st_mode) && st.st_dev == watched().identity.st_dev &&
            st.st_ino == watched().identity.st_ino) {
            keepListing();
        } else if (S_ISREG(st.st_mode) && inWatchedFolder(fd)) {
            char link[64];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            // The descriptor may be open for writing only.
            const int reader = ::open(link, O_RDONLY | O_CLOEXEC);
            if (reader >= 0) {
                keepContent(st.st_ino, reader);
                ::close(reader);
            }
        }
        pthread_mutex_unlock(&storeLock);
    }
    errno = saved;
}

// Everything of the folder, as a sync of the whole file system keeps it.
void keepAll()
{
    if (watched().folder.empty()) {
        return;
    }
    const int dir = ::open(watched().folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return;
    }
    keepSynced(dir);
    if (DIR* list = fdopendir(::dup(dir))) {
        while (const dirent* entry = readdir(list)) {
            const int file = ::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (file >= 0) {
                keepSynced(file);
                ::close(file);
            }
        }
        closedir(list);
    }
    ::close(dir);
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    keepSynced(fd);
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    keepSynced(fd);
    return real(fd);
}

int syncfs(int fd)
{
    static const auto real = next<int (*)(int)>("syncfs");
    keepAll();
    return real(fd);
}

void sync()
{
    static const auto real = next<void (*)()>("sync");
    keepAll();
    real();
}

}  // extern "C"
