#include "platform/taval/CopiedTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/ini/RegularFile.h"
#include "platform/taval/CopySource.h"
#include "platform/taval/FileTransfer.h"

namespace Tessor::taval {

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunk = 1 << 16;

// Whether the files open as `left` and `right` hold the same `size` bytes.
bool sameBytes(int left, int right, uint64_t size)
{
    // A folder of many small files allocates and clears no whole chunk for each.
    std::vector<char> mine(size_t(std::min<uint64_t>(kChunk, size)));
    std::vector<char> theirs(mine.size());
    bool same = true;
    for (uint64_t at = 0; same && at < size; at += kChunk) {
        const size_t n = size_t(std::min<uint64_t>(kChunk, size - at));
        same = readAt(left, mine.data(), n, off_t(at)) == n && readAt(right, theirs.data(), n, off_t(at)) == n &&
               std::memcmp(mine.data(), theirs.data(), n) == 0;
    }
    return same;
}

// Why `entry` of `folder` is not `copied`: a folder a folder, a file a file
// with the same bytes; empty when it is. Neither open waits on what it finds.
std::string difference(const CopySource& what, const CopySource::Folder& folder, const CopySource::Entry& entry,
                       const fs::path& copied)
{
    const std::string otherwise =
        what.shown(folder, entry) + ": this volume cannot store it as given: it reads back otherwise";
    if (entry.folder >= 0) {
        std::error_code ec;
        return fs::is_directory(copied, ec) ? std::string() : otherwise;
    }
    std::string why;
    const int given = what.open(folder, entry, &why);
    if (given < 0) {
        return why;
    }
    const int read = IO::openRegularFile(copied.string(), why);
    struct stat st = {};
    const bool same = read >= 0 && ::fstat(read, &st) == 0 && uint64_t(st.st_size) == entry.bytes &&
                      sameBytes(given, read, entry.bytes);
    for (const int fd : {given, read}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return same ? std::string() : otherwise;
}

}  // namespace

std::optional<std::string> CopiedTree::firstDifference(const CopySource& what, const std::string& readBack,
                                                       const std::function<bool()>& stop)
{
    for (const CopySource::Folder& folder : what.folders()) {
        const fs::path copied = fs::path(readBack) / folder.relative;
        for (const CopySource::Entry& entry : folder.entries) {
            if (stop && stop()) {
                return std::nullopt;
            }
            if (std::string changed = what.whyChanged(folder, entry); !changed.empty()) {
                return changed;
            }
            if (std::string differs = difference(what, folder, entry, copied / entry.name); !differs.empty()) {
                return differs;
            }
        }
    }
    return std::string();
}

}  // namespace Tessor::taval
