/*
 * Opens a device file at the size its description gives, making it when it is missing and writing
 * is allowed, and later checks that the size has not changed. keepsSize looks at the size once per
 * command until endCommand clears m_sizeSeen; a mismatch sets m_sizeLost, so every later call
 * fails with EIO.
 */
#include "platform/taval/SizedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/PrintableText.h"
#include "platform/ini/RegularFile.h"
#include "platform/orrin/PlatformLog.h"

namespace Tessor::taval {

SizedFile::~SizedFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// Only a missing file is made, and only when writable. O_EXCL means a file that appears at the
// path in the meantime is not taken over. A file made here that cannot be sized is removed again.
bool SizedFile::open(const std::string& path, int64_t bytes, bool writable, std::string* error, bool* created) {
    if (created != nullptr) {
        *created = false;
    }
    m_path = path;
    m_bytes = bytes;
    std::string reason;
    bool missing = false;
    m_fd = IO::openRegularFile(path, reason, &missing, writable);
    struct stat st {};
    if (m_fd < 0 && missing && writable) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_fd >= 0 && ::ftruncate(m_fd, off_t(bytes)) == 0) {
            if (created != nullptr) {
                *created = true;
            }
            return true;
        }
        reason = std::strerror(errno);
        if (m_fd >= 0) {
            ::unlink(path.c_str());
        }
    } else if (m_fd >= 0 && ::fstat(m_fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (m_fd >= 0 && int64_t(st.st_size) != bytes) {
        reason = "holds " + std::to_string(st.st_size) + " bytes, but the description gives " + std::to_string(bytes) +
                 " bytes; the device is left as it is";
    } else if (m_fd >= 0) {
        return true;
    }
    *error = printableText(path) + ": " + reason;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return false;
}

std::string SizedFile::currentPath() const {
    std::error_code ec;
    // Reads the descriptor's link under /proc/self/fd and falls back to the opened path when it
    // cannot be read.
    const std::filesystem::path now = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(m_fd), ec);
    return ec ? m_path : now.string();
}

bool SizedFile::keepsSize() {
    if (m_sizeLost) {
        errno = EIO;
        return false;
    }
    if (m_sizeSeen) {
        return true;
    }
    // The end of the file, told more cheaply than by fstat.
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    if (size < 0) {
        PLATFORM_LOG(3, "%s: %s", printableText(m_path).c_str(), std::strerror(errno));
        return false;
    }
    if (int64_t(size) != m_bytes) {
        PLATFORM_LOG(3, "%s holds %lld bytes, not its %lld: nothing more is written to it", printableText(m_path).c_str(),
                     (long long)size, (long long)m_bytes);
        m_sizeLost = true;
        errno = EIO;
        return false;
    }
    m_sizeSeen = true;
    return true;
}

}  // namespace Tessor::taval
