#include "platform/taval/PortsFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/PrintableText.h"
#include "platform/ini/RegularFile.h"
#include "platform/taval/FileTransfer.h"
#include "platform/taval/Hub.h"
#include "platform/orrin/PlatformLog.h"

namespace Tessor::taval {

PortsFolder::Lock PortsFolder::lockCountFile(const std::string& folder, int* fd, std::string* reason) {
    const std::string path = folder + "/" + kPortCountFile;
    // A few tries: the tool holding the file may remove it between our open and our lock.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool missing = false;
        int file = IO::openRegularFile(path, *reason, &missing, true);
        if (file < 0 && missing) {
            file = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (file < 0 && errno == EEXIST) {
                continue;
            }
            if (file < 0) {
                *reason = std::strerror(errno);
            }
        }
        if (file < 0) {
            return Lock::Unavailable;
        }
        if (::flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(file);
            return Lock::HeldElsewhere;
        }
        if (IO::namesFile(path, file)) {
            *fd = file;
            return Lock::Taken;
        }
        ::close(file);
    }
    return Lock::Unavailable;
}

std::unique_ptr<PortsFolder> PortsFolder::watch(Hub& hub, const std::string& folder) {
    int fd = -1;
    std::string reason;
    const Lock lock = lockCountFile(folder, &fd, &reason);
    if (lock == Lock::HeldElsewhere) {
        tell("ports folder " + printableText(folder) +
             " is watched by another running station; give each station a ports folder of its own");
        return nullptr;
    }
    if (lock == Lock::Unavailable) {
        PLATFORM_LOG(3, "ports folder %s: %s: %s", printableText(folder).c_str(), kPortCountFile, reason.c_str());
    }
    return std::unique_ptr<PortsFolder>(new PortsFolder(hub, folder, lock == Lock::Taken ? fd : -1));
}

PortsFolder::PortsFolder(Hub& hub, std::string folder, int countFile)
    : m_hub(hub),
      m_folder(std::move(folder)),
      m_countFile(countFile),
      m_taken(size_t(hub.portCount())) {
    writePortCount();
}

PortsFolder::~PortsFolder() {
    // Only the file this tool holds is its own to remove: a folder made
    // again may hold another tool's by the same name.
    if (m_countFile >= 0) {
        if (holdsCountFile()) {
            ::unlink((m_folder + "/" + kPortCountFile).c_str());
        }
        ::close(m_countFile);
    }
}

void PortsFolder::writePortCount() {
    const std::string count = std::to_string(m_hub.portCount()) + '\n';
    if (m_countFile < 0 || ::ftruncate(m_countFile, 0) != 0 ||
        writeAt(m_countFile, count.data(), count.size(), 0) != count.size()) {
        PLATFORM_LOG(3, "ports folder %s: the port count cannot be written", printableText(m_folder).c_str());
    }
}

bool PortsFolder::holdsCountFile() const {
    return m_countFile >= 0 && IO::namesFile(m_folder + "/" + kPortCountFile, m_countFile);
}

bool PortsFolder::keepFolder() {
    if (!m_watching || holdsCountFile()) {
        return m_watching;
    }
    int fd = -1;
    std::string reason;
    switch (lockCountFile(m_folder, &fd, &reason)) {
    case Lock::Taken:
        if (m_countFile >= 0) {
            ::close(m_countFile);
            tell("ports folder " + printableText(m_folder) + " was made again; this station watches the new one");
        }
        m_countFile = fd;
        writePortCount();
        return true;
    case Lock::HeldElsewhere:
        tell("ports folder " + printableText(m_folder) +
             " was made again and another running station watches it; this station watches no ports folder now");
        m_watching = false;
        if (m_countFile >= 0) {
            ::close(m_countFile);
            m_countFile = -1;
        }
        for (int i = 0; i < m_hub.portCount(); ++i) {
            pull(i);
        }
        return false;
    case Lock::Unavailable:
        break;
    }
    // Gone for now, or closed to this tool: its entries are followed by name until it can be held.
    return true;
}

void PortsFolder::pull(int port) {
    Taken& taken = m_taken[size_t(port)];
    if (taken.plugged) {
        (void)m_hub.unplug(port);  // a device its rules pulled out has left the port already
    }
    taken = Taken();
}

void PortsFolder::plug(int port) {
    Taken& taken = m_taken[size_t(port)];
    const std::string entry = m_folder + "/" + entryName(port);
    if (taken.entry.empty()) {
        taken.entry = PortEntry::look(entry);
    } else if (!taken.waiting) {
        return;
    }
    if (taken.entry.empty()) {
        return;
    }
    std::string error;
    const int plugged = m_hub.plug(port, taken.entry.folder(), &error);
    // A device moved here may be refused once while the pull from its old
    // port is still to come, by a look that read that port before the move:
    // such a refusal is told only when the next look finds it standing. One
    // whose old port's run has not let go of it yet is taken once it has,
    // untold.
    const bool elsewhere = plugged == Hub::kPluggedElsewhere;
    const bool leaving = plugged == Hub::kLeaving;
    if (plugged == 0) {
        taken.entry.takeMadeFlash();
    } else if (!leaving && !taken.told && (taken.waiting || !elsewhere)) {
        tell(printableText(entry) + " not plugged: " + error);
        taken.told = true;
    }
    taken.plugged = plugged == 0;
    taken.waiting = elsewhere || leaving;
}

void PortsFolder::tell(const std::string& text) {
    PLATFORM_LOG(3, "%s", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
}

void PortsFolder::poll() {
    if (!keepFolder()) {
        return;
    }
    // Every pull before any plug, so that a device moved to another port
    // since the last look has left its old port when the new one takes it.
    for (int i = 0; i < m_hub.portCount(); ++i) {
        const PortEntry& taken = m_taken[size_t(i)].entry;
        if (!taken.empty() && !taken.standsAt(m_folder + "/" + entryName(i))) {
            pull(i);
        }
    }
    for (int i = 0; i < m_hub.portCount(); ++i) {
        plug(i);
    }
}

}  // namespace Tessor::taval
