/*
 * Sums the bytes of every regular file under a folder, and turns one file's size into a sector
 * count with a safety margin. Both take paths in the program's own form and convert them with
 * HostPath before touching the disk. The sector count returns 0 when the file cannot be opened or
 * sized, and -1 when it is too large.
 */
#include "utils/FileSizes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <system_error>

#include "core/CeilDivide.h"
#include "core/HostPath.h"
#include "core/Megabyte.h"
#include "core/Sector.h"
#include "platform/ini/RegularFile.h"

namespace Tessor::utils {

namespace fs = std::filesystem;

uint64_t getFolderSize(const std::string& folder)
{
    uint64_t total = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(HostPath::toHost(folder), fs::directory_options::skip_permission_denied, ec);
    // The walk stops at the first iteration error, and folders it may not enter are skipped, so
    // the total can leave some files uncounted without failing.
    for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) {
            const uintmax_t size = it->file_size(sizeError);
            // A file whose size cannot be read adds 0 rather than ending the walk.
            total += sizeError ? 0 : size;
        }
    }
    return total;
}

int64_t getFileSectorCount(const std::string& path, uint32_t limitMb)
{
    std::string reason;
    const int fd = IO::openRegularFile(HostPath::toHost(path), reason);
    if (fd < 0) {
        return 0;
    }
    struct stat status = {};
    const bool sized = fstat(fd, &status) == 0;
    ::close(fd);
    if (!sized) {
        return 0;
    }
    const auto size = static_cast<uint64_t>(status.st_size);
    const uint64_t mb = ceilDivide(size, BYTES_PER_MB);
    // A limitMb of 0 means no limit.
    if (limitMb != 0 && mb > limitMb) {
        return -1;
    }
    // The margin steps up with size. For example, 99 MB gets 6 and yields (99 + 6) ×
    // SECTORS_PER_MB sectors, while 100 MB gets 15 and yields 115 × SECTORS_PER_MB.
    const uint64_t margin = mb < 100 ? 6 : mb < 200 ? 15 : 30;
    const uint64_t sectors = (mb + margin) * SECTORS_PER_MB;
    // Callers get a count that fits in 32 bits or -1, never a truncated value.
    if (sectors > std::numeric_limits<uint32_t>::max()) {
        return -1;
    }
    return static_cast<int64_t>(sectors);
}

}  // namespace Tessor::utils
