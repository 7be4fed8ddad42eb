/*
 * Records a file's device, inode, size, modification time and change time, and later tells whether
 * a file still matches all of them.
 */
#include "platform/ini/FileStamp.h"

namespace Tessor::IO {

namespace {

const long long SETTLED_NS = 1000000000LL;

long long nanoseconds(const struct timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool same(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

FileStamp::FileStamp(const struct stat& file, const struct timespec& readAt)
    : m_device(file.st_dev),
      m_inode(file.st_ino),
      m_size(file.st_size),
      m_modified(file.st_mtim),
      m_changed(file.st_ctim),
      m_settled(nanoseconds(readAt) - nanoseconds(file.st_mtim) >= SETTLED_NS)
{
}

std::optional<FileStamp> FileStamp::of(const std::string& path)
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct stat file = {};
    if (::stat(path.c_str(), &file) != 0) {
        return std::nullopt;
    }
    return FileStamp(file, now);
}

bool FileStamp::unchanged(const struct stat& file) const
{
    return m_settled && m_device == file.st_dev && m_inode == file.st_ino && m_size == file.st_size &&
           same(m_modified, file.st_mtim) && same(m_changed, file.st_ctim);
}

bool FileStamp::unchanged(const std::string& path) const
{
    struct stat file = {};
    return ::stat(path.c_str(), &file) == 0 && unchanged(file);
}

}  // namespace Tessor::IO
