// Preloaded into a tool (LD_PRELOAD) to end it the way a kill or a power cut
// would, in the middle of writing one file: each write, sync or rename that
// touches KILL_AFTER_FILE (a temporary file named after it too) or syncs its
// folder is one step, counted across the tool's threads; once step
// KILL_AFTER_STEP has been made the tool is killed (SIGKILL) before it goes
// on. Each step is noted, one line, in KILL_AFTER_LOG when it is given, so a
// run without KILL_AFTER_STEP counts the steps an action takes.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Target {
    std::string file;    // its real path
    std::string folder;  // the real path of its folder
    std::string log;
    long step = 0;       // 0: never killed
};

std::string realFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char real[PATH_MAX];
    return realpath(folder.c_str(), real) ? std::string(real) : std::string();
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Never destroyed: the station's threads still write while the process
// runs its exit handlers.
const Target& target()
{
    static const Target& t = *new Target([] {
        Target made;
        const char* file = std::getenv("KILL_AFTER_FILE");
        const char* step = std::getenv("KILL_AFTER_STEP");
        const char* log = std::getenv("KILL_AFTER_LOG");
        if (file) {
            made.folder = realFolderOf(file);
            made.file = made.folder.empty() ? std::string() : made.folder + "/" + baseName(file);
        }
        made.step = step ? std::atol(step) : 0;
        made.log = log ? log : "";
        return made;
    }());
    return t;
}

// The file itself or a temporary file named after it.
bool isTargetPath(const std::string& path)
{
    return !target().file.empty() && path.compare(0, target().file.size(), target().file) == 0;
}

std::string pathOf(int fd)
{
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

bool touchesTarget(int fd)
{
    const std::string path = pathOf(fd);
    return isTargetPath(path) || (!path.empty() && path == target().folder);
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

pthread_mutex_t stepLock = PTHREAD_MUTEX_INITIALIZER;
long stepsMade = 0;

// Counts a step just made; kills the tool at the step asked for.
void stepMade(const char* what)
{
    const int saved = errno;
    pthread_mutex_lock(&stepLock);
    const long step = ++stepsMade;
    if (!target().log.empty()) {
        static const auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
        const int fd = ::open(target().log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const std::string line = std::to_string(step) + " " + what + "\n";
            (void)!realWrite(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    if (step == target().step) {
        ::kill(::getpid(), SIGKILL);
        for (;;) {
            pause();
        }
    }
    pthread_mutex_unlock(&stepLock);
    errno = saved;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t n = real(fd, data, size);
    if (n > 0 && touchesTarget(fd)) {
        stepMade("write");
    }
    return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t n = real(fd, data, size, at);
    if (n > 0 && touchesTarget(fd)) {
        stepMade("pwrite");
    }
    return n;
}

ssize_t writev(int fd, const struct iovec* parts, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    const ssize_t n = real(fd, parts, count);
    if (n > 0 && touchesTarget(fd)) {
        stepMade("writev");
    }
    return n;
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    const int result = real(fd);
    if (touchesTarget(fd)) {
        stepMade("fsync");
    }
    return result;
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    const int result = real(fd);
    if (touchesTarget(fd)) {
        stepMade("fdatasync");
    }
    return result;
}

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const bool touches = !target().file.empty() &&
                         (isTargetPath(realFolderOf(to) + "/" + baseName(to)) ||
                          isTargetPath(realFolderOf(from) + "/" + baseName(from)));
    const int result = real(from, to);
    if (touches && result == 0) {
        stepMade("rename");
    }
    return result;
}

}  // extern "C"
