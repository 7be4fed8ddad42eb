#include "platform/taval/PortEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/taval/DeviceDescription.h"

namespace Tessor::taval {

namespace {

// A file held by what it is, not opened for reading: a FIFO or a device is
// never waited on.
int holdFile(const std::string& path, int flags) { return ::open(path.c_str(), O_PATH | O_CLOEXEC | flags); }

// Whether `held` is the file `now` describes; a file held as missing
// (-1) is still missing.
bool sameFile(int held, bool found, const struct stat& now) {
    struct stat st {};
    if (held < 0 || !found) {
        return held < 0 && !found;
    }
    return ::fstat(held, &st) == 0 && st.st_dev == now.st_dev && st.st_ino == now.st_ino;
}

}  // namespace

PortEntry::~PortEntry() { close(); }

PortEntry::PortEntry(PortEntry&& other) noexcept
    : m_folder(std::move(other.m_folder)),
      m_entry(std::exchange(other.m_entry, -1)),
      m_flash(std::exchange(other.m_flash, -1)) {
    other.m_folder.clear();
}

PortEntry& PortEntry::operator=(PortEntry&& other) noexcept {
    if (this != &other) {
        close();
        m_folder = std::move(other.m_folder);
        other.m_folder.clear();
        m_entry = std::exchange(other.m_entry, -1);
        m_flash = std::exchange(other.m_flash, -1);
    }
    return *this;
}

void PortEntry::close() {
    for (int* fd : {&m_entry, &m_flash}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

PortEntry PortEntry::look(const std::string& path) {
    PortEntry entry;
    // The entry is held before it is followed: one made again after this
    // is told apart at the next look, even when it leads to the same folder.
    entry.m_entry = holdFile(path, O_NOFOLLOW);
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::canonical(path, ec);
    if (entry.m_entry < 0 || ec) {
        return PortEntry();
    }
    entry.m_folder = folder.string();
    entry.m_flash = holdFile(entry.m_folder + "/" + FLASH_FILE, 0);
    return entry;
}

bool PortEntry::standsAt(const std::string& path) const {
    struct stat entry {};
    struct stat flash {};
    std::error_code ec;
    return !empty() && sameFile(m_entry, ::lstat(path.c_str(), &entry) == 0, entry) &&
           std::filesystem::canonical(path, ec).string() == m_folder && !ec &&
           sameFile(m_flash, ::stat((m_folder + "/" + FLASH_FILE).c_str(), &flash) == 0, flash);
}

void PortEntry::takeMadeFlash() {
    if (m_flash < 0 && !empty()) {
        m_flash = holdFile(m_folder + "/" + FLASH_FILE, 0);
    }
}

}  // namespace Tessor::taval
