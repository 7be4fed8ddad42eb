#include "platform/taval/ToolRuns.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/orrin/PlatformLog.h"

extern char** environ;

namespace Tessor::taval {

namespace {

using Clock = std::chrono::steady_clock;

// How often a run looks at its stop check and at what it has done.
constexpr auto kLook = std::chrono::milliseconds(20);
// How long a group asked to end with SIGTERM has before it is killed.
constexpr auto kGrace = std::chrono::seconds(2);
constexpr size_t kErrorsKept = 64 * 1024;

// Reads what `fd` holds now into `errors`, up to what is kept; false once
// every writer has closed it.
bool readSaid(int fd, std::string& errors)
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            errors.append(chunk, std::min(size_t(n), kErrorsKept - std::min(kErrorsKept, errors.size())));
        } else if (n == 0) {
            return false;
        } else if (errno != EINTR) {
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }
}

// Waits up to `wait` for `fd` to have something and reads it; false once
// every writer has closed it.
bool awaitSaid(int fd, std::string& errors, std::chrono::milliseconds wait)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(wait.count())) <= 0) {
        return true;
    }
    return readSaid(fd, errors);
}

// The bytes process `pid` and the children it waited for have written so
// far; none when that cannot be known.
std::optional<uint64_t> bytesWritten(pid_t pid)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/io", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) {
        return std::nullopt;
    }
    text[n] = '\0';
    const char* field = std::strstr(text, "wchar:");
    unsigned long long written = 0;
    if (field == nullptr || std::sscanf(field, "wchar: %llu", &written) != 1) {
        return std::nullopt;
    }
    return uint64_t(written);
}

// The group's leader has ended; it stays unreaped, so its id stays the
// group's and no other process can take it.
bool leaderEnded(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// The environment of a run: host names are UTF-8 whatever locale the
// station runs in, and mtools does not refuse a volume for its geometry.
std::vector<std::string> toolEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) {
            env.emplace_back(*e);
        }
    }
    env.emplace_back("MTOOLS_SKIP_CHECK=1");
    env.emplace_back("LC_ALL=C.UTF-8");
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& t : texts) {
        out.push_back(t.data());
    }
    out.push_back(nullptr);
    return out;
}

}  // namespace

ToolRuns::Outcome ToolRuns::run(const std::vector<std::string>& args, std::chrono::milliseconds still,
                                const StopCheck& stop, std::string& errors)
{
    errors.clear();
    if (stop && stop()) {
        return Outcome::Stopped;
    }
    std::vector<std::string> argTexts = args;
    std::vector<std::string> envTexts = toolEnvironment();
    const std::vector<char*> argv = pointers(argTexts);
    const std::vector<char*> envp = pointers(envTexts);
    int failure[2];
    int said[2];
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        PLATFORM_LOG(3, "cannot start %s: %s", argv[0], std::strerror(errno));
        return Outcome::CannotStart;
    }
    if (::pipe2(said, O_CLOEXEC) != 0) {
        PLATFORM_LOG(3, "cannot start %s: %s", argv[0], std::strerror(errno));
        ::close(failure[0]);
        ::close(failure[1]);
        return Outcome::CannotStart;
    }
    const pid_t parent = ::getpid();
    pid_t pid = -1;
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ended) {
            for (const int fd : {failure[0], failure[1], said[0], said[1]}) {
                ::close(fd);
            }
            return Outcome::Stopped;
        }
        pid = ::fork();
        if (pid == 0) {
            // Only calls that are safe between fork and exec from here on.
            // A group of its own, so the run ends with whatever it starts;
            // the station's threads leave the stop signals to one waiting
            // thread, the program takes them as any program does; it dies
            // with the thread that started it.
            ::setpgid(0, 0);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) {
                ::_exit(127);
            }
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null >= 0) {
                ::dup2(null, 1);
            }
            ::dup2(said[1], 2);
            ::execvpe(argv[0], argv.data(), envp.data());
            const int failed = errno;
            (void)!::write(failure[1], &failed, sizeof failed);
            ::_exit(127);
        }
        if (pid < 0) {
            error = errno;
        } else {
            // Also here, so the group exists before anything is sent to it.
            ::setpgid(pid, pid);
            m_running = pid;
        }
    }
    ::close(failure[1]);
    ::close(said[1]);
    ::fcntl(said[0], F_SETFL, ::fcntl(said[0], F_GETFL) | O_NONBLOCK);
    if (pid > 0) {
        // Closed unread by the exec; the errno of a failed exec otherwise.
        ssize_t n = 0;
        while ((n = ::read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        error = n == ssize_t(sizeof error) ? error : 0;
    }
    ::close(failure[0]);
    std::optional<Outcome> cut;
    if (pid > 0) {
        if (error == 0) {
            cut = watch(pid, said[0], still, stop, errors);
        }
        // Whatever the leader leaves in its group goes with it.
        ::kill(-pid, SIGKILL);
        siginfo_t info{};
        while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        // The group is gone, so the pipe's end comes at once, unless a
        // process left the group with it.
        const Clock::time_point drained = Clock::now() + kGrace;
        while (awaitSaid(said[0], errors, kLook) && Clock::now() < drained) {
        }
    }
    ::close(said[0]);
    int status = 0;
    bool ended = false;
    if (pid > 0) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_running = 0;
            ended = m_ended;
        }
        m_gone.notify_all();
    }
    if (error != 0) {
        PLATFORM_LOG(3, "cannot start %s: %s", argv[0], std::strerror(error));
        return Outcome::CannotStart;
    }
    if (cut) {
        return *cut;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return Outcome::Succeeded;
    }
    return ended ? Outcome::Stopped : Outcome::Failed;
}

std::optional<ToolRuns::Outcome> ToolRuns::watch(pid_t pid, int said, std::chrono::milliseconds still,
                                                 const StopCheck& stop, std::string& errors)
{
    bool open = true;
    // Reads what the run says, or only waits once it closed its end.
    const auto look = [&] {
        if (open) {
            open = awaitSaid(said, errors, kLook);
        } else {
            std::this_thread::sleep_for(kLook);
        }
    };
    // A program whose bytes cannot be counted is never taken for hung.
    std::optional<uint64_t> written = bytesWritten(pid);
    Clock::time_point wroteLast = Clock::now();
    while (!leaderEnded(pid)) {
        std::optional<Outcome> cut;
        if (const std::optional<uint64_t> now = bytesWritten(pid); now != written || !now) {
            written = now;
            wroteLast = Clock::now();
        }
        if (stop && stop()) {
            cut = Outcome::Stopped;
        } else if (Clock::now() - wroteLast >= still) {
            cut = Outcome::Hung;
        }
        if (cut) {
            ::kill(-pid, SIGTERM);
            const Clock::time_point grace = Clock::now() + kGrace;
            while (!leaderEnded(pid) && Clock::now() < grace) {
                look();
            }
            return cut;
        }
        look();
    }
    return std::nullopt;
}

void ToolRuns::end()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended = true;
    if (m_running != 0) {
        ::kill(-m_running, SIGKILL);
    }
    m_gone.wait(lock, [this] { return m_running == 0; });
}

}  // namespace Tessor::taval
