#include "platform/taval/SizedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/PrintableText.h"
#include "platform/orrin/PlatformLog.h"

namespace Tessor::taval {

SizedFile::~SizedFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool SizedFile::open(const std::string& path, int64_t bytes, bool writable, std::string* error, bool* created) {
    const std::string shown = printableText(path);
    if (created != nullptr) {
        *created = false;
    }
    m_path = path;
    m_bytes = bytes;
    m_fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (m_fd < 0 && errno == ENOENT && writable) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_fd >= 0 && ::ftruncate(m_fd, off_t(bytes)) != 0) {
            *error = shown + ": " + std::strerror(errno);
            ::close(m_fd);
            m_fd = -1;
            ::unlink(path.c_str());
            return false;
        }
        if (m_fd >= 0 && created != nullptr) {
            *created = true;
        }
        if (m_fd >= 0) {
            return true;
        }
    }
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        *error = shown + ": " + std::strerror(errno);
    } else if (int64_t(st.st_size) != bytes) {
        *error = shown + ": holds " + std::to_string(st.st_size) + " bytes, but the description gives " +
                 std::to_string(bytes) + " bytes; the device is left as it is";
    } else {
        return true;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return false;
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
