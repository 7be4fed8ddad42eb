// Counts the writes of one file as its folder sees them: each time the file
// is replaced by a rename, and each write into it where it stands. A file
// replaced once, whole, counts 1; one edited key by key counts a write per key.
#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace test_support {

class FileWrites {
public:
    explicit FileWrites(const std::string& path)
        : m_name(std::filesystem::path(path).filename().string()), m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(m_fd, std::filesystem::path(path).parent_path().c_str(), IN_MOVED_TO | IN_MODIFY);
    }
    ~FileWrites() { ::close(m_fd); }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    // The writes since the last call.
    int take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count += event->len > 0 && m_name == event->name;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    std::string m_name;
    int m_fd;
};

}  // namespace test_support
