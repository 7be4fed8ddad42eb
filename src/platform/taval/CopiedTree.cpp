#include "platform/taval/CopiedTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/taval/CopySource.h"
#include "platform/taval/FileTransfer.h"

namespace Tessor::taval {

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunk = 1 << 16;

bool sameBytes(const fs::path& a, const fs::path& b, uint64_t size)
{
    const int left = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int right = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = left >= 0 && right >= 0;
    // A folder of many small files allocates and clears no whole chunk for each.
    std::vector<char> mine(size_t(std::min<uint64_t>(kChunk, size)));
    std::vector<char> theirs(mine.size());
    for (uint64_t at = 0; same && at < size; at += kChunk) {
        const size_t n = size_t(std::min<uint64_t>(kChunk, size - at));
        same = readAt(left, mine.data(), n, off_t(at)) == n && readAt(right, theirs.data(), n, off_t(at)) == n &&
               std::memcmp(mine.data(), theirs.data(), n) == 0;
    }
    for (const int fd : {left, right}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return same;
}

// A folder copied as a folder, a file as a file with the same bytes.
bool matches(const CopySource::Entry& given, const fs::path& copied)
{
    std::error_code ec;
    if (given.folder >= 0) {
        return fs::is_directory(copied, ec);
    }
    return fs::is_regular_file(copied, ec) && fs::file_size(copied, ec) == given.bytes && !ec &&
           sameBytes(given.path, copied, given.bytes);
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
            if (!matches(entry, copied / entry.name)) {
                return what.shown(folder, entry) + ": this volume cannot store it as given: it reads back otherwise";
            }
        }
    }
    return std::string();
}

}  // namespace Tessor::taval
