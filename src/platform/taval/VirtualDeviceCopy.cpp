// Copies host files into a simulated device's FAT volume with mtools, which
// reads and writes the device's logical disk file at the volume's offset; a
// copy succeeds only when the volume then holds what was given.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/taval/CopiedTree.h"
#include "platform/taval/CopySource.h"
#include "platform/taval/FatRoom.h"
#include "platform/taval/VirtualDevice.h"

#include "core/ByteOrder.h"
#include "core/PrintableText.h"

extern char** environ;

namespace Tessor::taval {

namespace {

constexpr int kPartitionEntry = 446;

bool isBootSector(const uint8_t* s) {
    return (s[0] == 0xEB || s[0] == 0xE9) && s[11] == 0x00 && s[12] == 0x02;
}

// Runs a program and waits for it; true when it exits with 0. What it says
// on its standard error is kept in `errors`. The program dies with the
// thread that started it, so a station killed amid a copy leaves nothing
// running.
bool run(const std::vector<std::string>& args, std::string& errors) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // Host names are UTF-8 whatever locale the station runs in.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) {
            env.emplace_back(*e);
        }
    }
    env.emplace_back("MTOOLS_SKIP_CHECK=1");
    env.emplace_back("LC_ALL=C.UTF-8");
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        PLATFORM_LOG(3, "cannot start %s: %s", argv[0], std::strerror(errno));
        return false;
    }
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0) {
        PLATFORM_LOG(3, "cannot start %s: %s", argv[0], std::strerror(errno));
        ::close(failure[0]);
        ::close(failure[1]);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec from here on. The
        // station's threads leave the stop signals to one waiting thread;
        // the program takes them as any program does.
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
        const int error = errno;
        (void)!::write(failure[1], &error, sizeof error);
        ::_exit(127);
    }
    int error = pid < 0 ? errno : 0;
    ::close(failure[1]);
    ::close(said[1]);
    if (pid > 0) {
        // Closed unread by the exec; the errno of a failed exec otherwise.
        ssize_t n = 0;
        while ((n = ::read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        error = n == ssize_t(sizeof error) ? error : 0;
    }
    ::close(failure[0]);
    errors.clear();
    char chunk[512];
    for (ssize_t n = 0; (n = ::read(said[0], chunk, sizeof chunk)) != 0;) {
        if (n > 0) {
            errors.append(chunk, size_t(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(said[0]);
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (error != 0) {
        PLATFORM_LOG(3, "cannot start %s: %s", argv[0], std::strerror(error));
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the copy tool said on its standard error, as one line of a cause.
std::string toolSaid(std::string errors) {
    // Its last line's end is the tool's, not part of the text.
    errors.erase(errors.find_last_not_of(" \n") + 1);
    return errors.empty() ? "the copy tool failed without saying why" : printableLine(errors);
}

// The tools may store a name otherwise than it was given: the volume's
// root is read back into `folder` and held against the source. Why the copy does not hold the source as it
// was given, or empty.
std::string readsBackAs(const std::string& source, const std::string& image, const std::string& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!std::filesystem::create_directory(folder, ec)) {
        return "no folder to read the volume back into: " + ec.message();
    }
    std::string errors;
    std::string differs;
    if (!run({"mcopy", "-s", "-n", "-Q", "-i", image, "::/", folder + "/"}, errors)) {
        differs = "the volume cannot be read back: " + toolSaid(errors);
    } else if (const std::string entry = CopiedTree::firstDifference(source, folder); !entry.empty()) {
        differs = printableLine(entry) + ": this volume cannot store it as given: it reads back otherwise";
    }
    std::filesystem::remove_all(folder, ec);
    return differs;
}

}  // namespace

RamLunTable VirtualDevice::servedUnits() const {
    if (!m_ram.table().empty()) {
        return m_ram.units();
    }
    if (m_boot.sector >= 0) {
        return RamLunTable::read(*m_description.variant, m_boot.table);
    }
    // Without a table the controller shows its whole logical disk as one unit.
    RamLunTable whole;
    whole.slot[0].capacity = uint32_t(m_logical.sectors());
    return whole;
}

bool VirtualDevice::copyIn(const std::string& source, std::string* refusal) {
    refusal->clear();
    return perform(OpKind::Copy, m_activeUnit, 0, 0, [&] {
        if (!servesDisk(OpKind::Copy)) {
            return false;
        }
        const RamLun unit = servedUnits().slot[m_activeUnit];
        const int64_t start = unit.capacity > 0 ? unit.start : 0;
        uint8_t sector[SECTOR_BYTES];
        if (!m_logical.read(start, 1, sector)) {
            return false;
        }
        int64_t volume = start;
        if (!isBootSector(sector)) {
            const uint8_t* entry = sector + kPartitionEntry;
            if (sector[510] != 0x55 || sector[511] != 0xAA || entry[4] == 0) {
                *refusal = "unit " + std::to_string(m_activeUnit) + " holds no FAT volume";
                return false;
            }
            volume += fieldAt<Le32>(entry + 8);
            if (!m_logical.read(volume, 1, sector)) {
                return false;
            }
        }
        // What the root held before the copy, for the entries it has left.
        const FatRoom room(sector);
        std::vector<uint8_t> root(size_t(room.rootSectors()) * SECTOR_BYTES);
        if (!root.empty() && !m_logical.read(volume + room.rootStart(), room.rootSectors(), root.data())) {
            return false;
        }
        std::error_code ec;
        const std::string image = m_logical.path() + "@@" + std::to_string(volume * SECTOR_BYTES);
        std::vector<std::string> args = {"mcopy", "-s", "-o", "-Q", "-i", image};
        const size_t fixed = args.size();
        if (std::filesystem::is_directory(source, ec)) {
            for (const auto& e : std::filesystem::directory_iterator(source, ec)) {
                args.push_back(e.path().string());
            }
            std::sort(args.begin() + long(fixed), args.end());
        } else if (std::filesystem::is_regular_file(source, ec)) {
            args.push_back(source);
        } else {
            *refusal = "nothing to copy at " + source;
            return false;
        }
        const CopySource what(source);
        if (!what.refusal().empty()) {
            *refusal = what.refusal();
            return false;
        }
        if (args.size() == fixed) {
            return true;
        }
        args.emplace_back("::/");
        std::string errors;
        if (!run(args, errors)) {
            *refusal = room.overflow(source, root.data(), m_activeUnit);
            if (refusal->empty()) {
                *refusal = "the volume of unit " + std::to_string(m_activeUnit) + " refuses it: " + toolSaid(errors);
            }
            return false;
        }
        *refusal = readsBackAs(source, image, m_description.folder + "/" + READ_BACK_FOLDER);
        if (!refusal->empty()) {
            return false;
        }
        m_timing.charge(0, 0, 0, int64_t(what.bytes()));
        return true;
    });
}

}  // namespace Tessor::taval
