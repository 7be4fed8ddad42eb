/*
 * Writes a byte array to a file through IO::replaceFile, and reads a regular file into a byte
 * array through IO::readAll. The write logs its own failures; the read hands its failure reason
 * back to the caller.
 */
#include "utils/WholeFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ini/RegularFile.h"
#include "core/HostPath.h"
#include "platform/orrin/PlatformLog.h"

namespace Tessor::utils {

bool WholeFile::write(const std::string& path, const QByteArray& bytes)
{
    std::string reason;
    if (!IO::replaceFile(HostPath::toHost(path), bytes.constData(), size_t(bytes.size()), nullptr, reason)) {
        PLATFORM_LOG(3, "writing %s failed : %s", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

bool WholeFile::read(const std::string& hostFile, QByteArray& bytes, std::string& reason)
{
    const int fd = IO::openRegularFile(hostFile, reason);
    if (fd < 0) {
        return false;
    }
    std::string text;
    const bool whole = IO::readAll(fd, text);
    if (!whole) {
        // errno is read before close, which could overwrite it.
        reason = std::strerror(errno);
    }
    ::close(fd);
    // On a failed read the caller gets an empty array, never a partial one.
    bytes = whole ? QByteArray(text.data(), qsizetype(text.size())) : QByteArray();
    return whole;
}

}  // namespace Tessor::utils
