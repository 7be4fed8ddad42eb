/*
 * Holds a place by binding an abstract Unix datagram socket whose name carries the device and
 * inode of the place's real folder and a hash of its file name, so a second bind of that name
 * fails with EADDRINUSE. The constructor resolves the path, stats the folder and binds, and a step
 * before the bind that fails leaves the outcome Unavailable with its reason. The descriptor is the
 * hold: the destructor or a move assignment closes it, and a move leaves -1 behind so it is closed
 * once.
 */
#include "platform/ini/PlaceHold.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Tessor::IO {

namespace {

// A name of any length in the few bytes a socket name has room for. Two
// names of one folder alike here would only refuse the second holder.
uint64_t nameHash(const std::string& name)
{
    // Each byte is xored into a 64-bit state that is then multiplied, wrapping on overflow; one
    // name always gives one hash.
    uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

}  // namespace

PlaceHold::PlaceHold(const std::string& hostPath)
{
    char real[PATH_MAX];
    std::string file;
    if (realpath(hostPath.c_str(), real) != nullptr) {
        file = real;
    } else if (errno == ENOENT) {
        // No file yet: its folder must stand.
        const size_t slash = hostPath.rfind('/');
        // A bare name lies in ".", one right under the root in "/": "logs/a.ini" with logs at
        // /srv/logs becomes /srv/logs/a.ini.
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
        if (realpath(folder.c_str(), real) == nullptr) {
            m_reason = folder + ": " + std::strerror(errno);
            return;
        }
        file = std::string(real) + "/" + hostPath.substr(slash == std::string::npos ? 0 : slash + 1);
    } else {
        m_reason = hostPath + ": " + std::strerror(errno);
        return;
    }
    const size_t slash = file.rfind('/');
    struct stat folder = {};
    // realpath gave an absolute path, so a slash is always found; a file right under the root
    // stats "/".
    if (::stat(slash == 0 ? "/" : file.substr(0, slash).c_str(), &folder) != 0) {
        m_reason = file + ": " + std::strerror(errno);
        return;
    }
    m_socket = bindPlace(folder.st_dev, folder.st_ino, file.substr(slash + 1));
    if (m_socket < 0) {
        m_outcome = errno == EADDRINUSE ? Outcome::HeldElsewhere : Outcome::Unavailable;
        m_reason = std::strerror(errno);
        return;
    }
    m_outcome = Outcome::Taken;
}

PlaceHold::~PlaceHold()
{
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

PlaceHold::PlaceHold(PlaceHold&& other) noexcept
    : m_socket(std::exchange(other.m_socket, -1)), m_outcome(other.m_outcome), m_reason(std::move(other.m_reason))
{
}

PlaceHold& PlaceHold::operator=(PlaceHold&& other) noexcept
{
    if (this != &other) {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
        m_socket = std::exchange(other.m_socket, -1);
        m_outcome = other.m_outcome;
        m_reason = std::move(other.m_reason);
    }
    return *this;
}

int PlaceHold::bindPlace(dev_t folderDevice, ino_t folderInode, const std::string& name)
{
    // E.g. "tessor-hold 803 1f2e 00000000000abc12", 62 bytes at most; bindFile's two-field names
    // never equal these three-field ones.
    char text[80];
    std::snprintf(text, sizeof text, "tessor-hold %llx %llx %016llx", static_cast<unsigned long long>(folderDevice),
                  static_cast<unsigned long long>(folderInode), static_cast<unsigned long long>(nameHash(name)));
    return bindName(text);
}

int PlaceHold::bindFile(dev_t device, ino_t inode)
{
    char text[64];
    std::snprintf(text, sizeof text, "tessor-hold %llx %llx", static_cast<unsigned long long>(device),
                  static_cast<unsigned long long>(inode));
    return bindName(text);
}

int PlaceHold::bindName(const std::string& text)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A name starting with a NUL byte is abstract: no file stands for it.
    const size_t length = std::min(text.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, text.data(), length);
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return -1;
    }
    // Only the name's bytes are counted: an abstract name is every byte up to this length, so the
    // whole sun_path would add trailing zeros to it.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        const int error = errno;
        ::close(socket);
        // bind's error survives the close, so the constructor can tell EADDRINUSE from other
        // failures.
        errno = error;
        return -1;
    }
    return socket;
}

}  // namespace Tessor::IO
