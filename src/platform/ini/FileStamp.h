// A file as it was when it was read: any write or replacement changes its
// stamp. A file changed within a second of being read may change again
// without its time stamp moving on a coarse clock, so only a stamp taken
// later than that (settled) tells an unchanged file.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>

namespace Tessor::IO {

class FileStamp {
public:
    // `file` as it was read, the read begun at `readAt`.
    FileStamp(const struct stat& file, const struct timespec& readAt);
    // The host file at `path` as it stands, read now; none when it cannot be
    // looked at.
    [[nodiscard]] static std::optional<FileStamp> of(const std::string& path);

    // Whether `file` is surely the file, unchanged, this stamp was taken of.
    [[nodiscard]] bool unchanged(const struct stat& file) const;
    [[nodiscard]] bool unchanged(const std::string& path) const;

private:
    dev_t m_device;
    ino_t m_inode;
    off_t m_size;
    struct timespec m_modified;
    struct timespec m_changed;
    bool m_settled;
};

}  // namespace Tessor::IO
