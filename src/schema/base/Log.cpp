#include "schema/base/Log.h"

#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "core/PrintableText.h"
#include "platform/ini/PlaceHold.h"
#include "platform/ini/RegularFile.h"
#include "platform/orrin/PlatformLog.h"
#include "schema/base/Mutex.h"

namespace Tessor::schema {

namespace {

const char* const kLevelNames[] = {"EMRG", "ALRT", "CRIT", "ERR ", "WARN", "NOTC",
                                   "INFO", "DBUG", "DSTK", "DOP ", "DHB "};
constexpr long long kDefaultSizeLimit = 6291456;
// Lines wait at most this long before they reach the file.
constexpr auto kFlushPeriod = std::chrono::milliseconds(500);
constexpr std::size_t kPendingLimit = 64 * 1024;

struct LoggerState {
    Threads::Mutex stateLock;
    // Read on every log call of every thread: no lock on that path.
    std::atomic<int> level{LOG_ERR};
    std::string defaultLabel;

    Threads::Mutex writeLock;
    FILE* stream = nullptr;  // null: standard error
    std::string fileName;
    // A file another running station logs to is not emptied under it.
    Tessor::IO::PlaceHold fileHold;
    long long sizeLimit = kDefaultSizeLimit;
    // Lines not yet handed to the file, and the size the file has with them.
    std::string pending;
    long long fileBytes = 0;
    // Only a plain file is rotated: renaming a device such as /dev/null away
    // would put a plain file in its place for every program of the host.
    bool rotatable = false;
    // Set once the process is ending: from then on each line is written at once.
    bool unbuffered = false;
};

// A thread's own label dies with the thread, so a later thread that gets the
// same id does not log under a stale name.
thread_local bool t_hasLabel = false;
thread_local std::string t_label;

LoggerState& state()
{
    static LoggerState* s = new LoggerState();  // never destroyed: threads may log during exit
    return *s;
}

const char* levelName(int priority)
{
    if (priority < 0) {
        priority = 0;
    }
    if (priority > LOG_DHB) {
        priority = LOG_DHB;
    }
    return kLevelNames[priority];
}

// Called with the write lock held.
void criticalFallback(LoggerState& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void criticalFallback(LoggerState& s, const char* format, ...)
{
    if (s.stream != nullptr) {
        std::fclose(s.stream);
    }
    s.stream = nullptr;
    s.fileName.clear();
    s.fileHold = Tessor::IO::PlaceHold();
    std::fputs("\nCRITICAL LOGGING ERROR:\n", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs("\ncpLog has reverted to logging to standard error...\n\n", stderr);
    std::fflush(stderr);
}

// Called with the write lock held. A FIFO or a folder is refused like an
// unwritable file: the log must never wait on a reader.
bool openStream(LoggerState& s)
{
    std::string reason;
    s.stream = Tessor::IO::createWritableFile(s.fileName, reason);
    struct stat opened {};
    s.rotatable = s.stream != nullptr && ::fstat(::fileno(s.stream), &opened) == 0 && S_ISREG(opened.st_mode);
    if (s.stream == nullptr) {
        std::string name = s.fileName;
        criticalFallback(s, "cpLog: Cannot open log file %s:  %s", name.c_str(), reason.c_str());
        return false;
    }
    return true;
}

// Called with the write lock held. The waiting lines go to the file; when it
// does not take them, they and all later lines go to standard error.
void flushPending(LoggerState& s)
{
    if (s.pending.empty()) {
        return;
    }
    if (s.stream != nullptr && (std::fwrite(s.pending.data(), 1, s.pending.size(), s.stream) != s.pending.size() ||
                                std::fflush(s.stream) != 0)) {
        std::string name = s.fileName;
        criticalFallback(s, "cpLog could not write its log file %s:  %s", name.c_str(), std::strerror(errno));
    }
    if (s.stream == nullptr) {
        std::fputs(s.pending.c_str(), stderr);
        std::fflush(stderr);
    }
    s.pending.clear();
}

// Called with the write lock held.
void rotate(LoggerState& s)
{
    flushPending(s);
    if (s.stream == nullptr) {
        return;
    }
    s.fileBytes = 0;
    if (std::fclose(s.stream) != 0) {
        std::fprintf(stderr, "Could not close the log file:  %s\n", std::strerror(errno));
    }
    s.stream = nullptr;
    for (int i = 5; i >= 0; --i) {
        std::string oldName = i == 0 ? s.fileName : s.fileName + "." + std::to_string(i);
        std::string newName = s.fileName + "." + std::to_string(i + 1);
        struct stat old {};
        if (::stat(oldName.c_str(), &old) != 0) {
            if (errno == ENOENT) {
                continue;
            }
            criticalFallback(s, "cpLog could not stat %s:  %s", oldName.c_str(), std::strerror(errno));
            return;
        }
        if (std::rename(oldName.c_str(), newName.c_str()) != 0) {
            criticalFallback(s, "cpLog could not rename %s to %s:  %s", oldName.c_str(), newName.c_str(),
                             std::strerror(errno));
            return;
        }
    }
    openStream(s);
}

std::string labelOfThisThread(LoggerState& s)
{
    if (t_hasLabel) {
        return t_label;
    }
    Threads::Lock guard(s.stateLock);
    return s.defaultLabel;
}

// Messages up to this long are formatted in the thread's own room.
constexpr std::size_t kMessageRoom = 4096;

// The message `format` makes of `args`: in `room` when it fits, else in
// `longer`. A line thus costs no allocation: at the debugging level a
// station logs one for every record it reads.
std::string_view formatted(char (&room)[kMessageRoom], std::string& longer, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(room, sizeof room, format, copy);
    va_end(copy);
    if (length <= 0) {
        return {};
    }
    if (static_cast<std::size_t>(length) < sizeof room) {
        return {room, static_cast<std::size_t>(length)};
    }
    longer.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(longer.data(), longer.size(), format, args);
    longer.resize(static_cast<std::size_t>(length));
    return longer;
}

// A record is one line whatever its message carries (a file name, a tool's
// error text), so a reader taking a line a record never loses one.
void appendRecord(std::string& out, std::string_view label, int priority, const char* file, int line,
                  std::string_view message)
{
    out += '[';
    appendPrintableLine(out, label);
    out.append("] ").append(levelName(priority)).append(" ");
    appendPrintableLine(out, file);
    out.append(":").append(std::to_string(line)).append(" ");
    appendPrintableLine(out, message);
    out += '\n';
}

void writeLine(int priority, const char* file, int line, const char* fmt, va_list args)
{
    LoggerState& s = state();
    // Plain bytes, so a line logged as the thread ends still has its room.
    thread_local char t_room[kMessageRoom];
    std::string longer;
    const std::string_view message = formatted(t_room, longer, fmt, args);
    const std::string label = labelOfThisThread(s);
    Threads::Lock guard(s.writeLock);
    const std::size_t before = s.pending.size();
    appendRecord(s.pending, label, priority, file, line, message);
    s.fileBytes += static_cast<long long>(s.pending.size() - before);
    // An error is on disk before the caller goes on, whatever happens next.
    if (s.stream == nullptr || s.unbuffered || priority <= LOG_ERR || s.pending.size() >= kPendingLimit) {
        flushPending(s);
    }
    if (s.stream != nullptr && s.rotatable && s.fileBytes >= s.sizeLimit) {
        rotate(s);
    }
}

void flushPeriodically()
{
    LoggerState& s = state();
    for (;;) {
        std::this_thread::sleep_for(kFlushPeriod);
        Threads::Lock guard(s.writeLock);
        flushPending(s);
    }
}

void flushAtExit()
{
    LoggerState& s = state();
    Threads::Lock guard(s.writeLock);
    flushPending(s);
    s.unbuffered = true;
}

// A forked child starts with no waiting lines, so its exit cannot write the
// parent's a second time.
void lockBeforeFork()
{
    LoggerState& s = state();
    s.writeLock.lock();
    flushPending(s);
}

void unlockAfterFork()
{
    state().writeLock.unlock();
}

void startFlusher()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::thread(flushPeriodically).detach();
        std::atexit(flushAtExit);
        pthread_atfork(lockBeforeFork, unlockAfterFork, unlockAfterFork);
    });
}

}  // namespace

int getLogLevel()
{
    return state().level.load(std::memory_order_relaxed);
}

void setLogLevel(int level)
{
    state().level.store(level, std::memory_order_relaxed);
}

void setLogLabel(const std::string& label)
{
    t_label = label;
    t_hasLabel = true;
}

void setDefaultLogLabel(const std::string& label)
{
    LoggerState& s = state();
    Threads::Lock guard(s.stateLock);
    s.defaultLabel = label;
}

std::string getLogLabel()
{
    return labelOfThisThread(state());
}

void cpLog(int priority, const char* file, int line, const char* format, ...)
{
    if (priority > getLogLevel()) {
        return;
    }
    va_list args;
    va_start(args, format);
    writeLine(priority, file, line, format, args);
    va_end(args);
}

void cpLogNoLocation(int priority, const char* format, ...)
{
    if (priority < 0 || priority > getLogLevel()) {
        return;
    }
    va_list args;
    va_start(args, format);
    writeLine(priority, "", 0, format, args);
    va_end(args);
}

void cpLogForced(int priority, const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(priority, file, line, format, args);
    va_end(args);
}

void flushLog()
{
    LoggerState& s = state();
    Threads::Lock guard(s.writeLock);
    flushPending(s);
}

int openLogFile(const char* name)
{
    startFlusher();
    LoggerState& s = state();
    Threads::Lock guard(s.writeLock);
    flushPending(s);
    s.fileBytes = 0;
    if (s.stream != nullptr) {
        std::fclose(s.stream);
        s.stream = nullptr;
    }
    s.fileName = std::string(name).substr(0, 255);
    s.fileHold = Tessor::IO::PlaceHold();
    struct stat named {};
    if (::stat(s.fileName.c_str(), &named) != 0 || S_ISREG(named.st_mode)) {
        s.fileHold = Tessor::IO::PlaceHold(s.fileName);
        if (s.fileHold.outcome() == Tessor::IO::PlaceHold::Outcome::HeldElsewhere) {
            const std::string held = s.fileName;
            criticalFallback(s, "cpLog: Cannot open log file %s:  another running station writes it", held.c_str());
            return 0;
        }
    }
    return openStream(s) ? 1 : 0;
}

void setLogSizeLimit(long long bytes)
{
    LoggerState& s = state();
    Threads::Lock guard(s.writeLock);
    s.sizeLimit = bytes;
}

long long getLogSizeLimit()
{
    LoggerState& s = state();
    Threads::Lock guard(s.writeLock);
    return s.sizeLimit;
}

std::string getLogFileName()
{
    LoggerState& s = state();
    Threads::Lock guard(s.writeLock);
    return s.fileName;
}

namespace {

void writePlatformLine(int priority, const char* file, int line, const char* message)
{
    cpLogForced(priority, file, line, "%s", message);
}

// The platform libraries log through this logger from the start.
[[maybe_unused]] const bool g_platformLogInstalled =
    (platform::setLogTarget(&writePlatformLine, &getLogLevel), true);

}  // namespace

}  // namespace Tessor::schema

void logLogImpl(int priority, const char* file, int line, const char* format, ...)
{
    char buffer[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Tessor::schema::cpLog(priority, file, line, "%s", buffer);
}

int logGetLogPriority()
{
    return Tessor::schema::getLogLevel();
}
