#include "platform/ini/FileHold.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/HostPath.h"

namespace Tessor::IO {

namespace {

// A name of any length in the few bytes a socket name has room for. Two
// names of one folder alike here would only refuse the second holder.
uint64_t nameHash(const std::string& name)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

}  // namespace

FileHold::FileHold(const std::string& path)
{
    const std::string host = HostPath::toHost(path);
    char real[PATH_MAX];
    if (realpath(host.c_str(), real) == nullptr) {
        m_reason = host + ": " + std::strerror(errno);
        return;
    }
    const std::string file = real;
    const size_t slash = file.rfind('/');
    const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
    struct stat st = {};
    if (::stat(folder.c_str(), &st) != 0) {
        m_reason = folder + ": " + std::strerror(errno);
        return;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A name starting with a NUL byte is abstract: no file stands for it.
    const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "tessor-hold %llx %llx %016llx",
                                     static_cast<unsigned long long>(st.st_dev),
                                     static_cast<unsigned long long>(st.st_ino),
                                     static_cast<unsigned long long>(nameHash(file.substr(slash + 1))));
    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        m_reason = std::string("no socket: ") + std::strerror(errno);
        return;
    }
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size_t(length));
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
        m_outcome = Outcome::Taken;
        return;
    }
    m_outcome = errno == EADDRINUSE ? Outcome::HeldElsewhere : Outcome::Unavailable;
    m_reason = std::strerror(errno);
    ::close(m_socket);
    m_socket = -1;
}

FileHold::~FileHold()
{
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

}  // namespace Tessor::IO
