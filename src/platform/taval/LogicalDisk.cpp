/*
 * Presents a sparse host file as a disk of fixed-size sectors, with open() setting the capacity
 * and fill byte that every later call relies on. Reads take the file's bytes and then paint the
 * holes with the fill byte. Writes first pad the unwritten rest of any file block they only partly
 * cover, so that block still reads as fill. lseek with SEEK_DATA and SEEK_HOLE finds the holes,
 * and nextWritten and writtenEnd walk the same extents to report where written sectors lie.
 */
#include "platform/taval/LogicalDisk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/CeilDivide.h"
#include "platform/orrin/PlatformLog.h"
#include "platform/taval/Geometry.h"
#include "platform/taval/SizedFile.h"

namespace Tessor::taval {

namespace {
// The allocation unit of the host file: a hole never starts inside one.
constexpr int64_t kFileBlock = 4096;
}  // namespace

bool LogicalDisk::open(const std::string& path, int64_t sectors, bool writable, uint8_t fill, std::string* error) {
    m_sectors = sectors;
    m_fill = fill;
    // The file's size is the capacity in bytes: for example, 100 sectors of 512 bytes make 51200.
    return m_file.open(path, sectors * SECTOR_BYTES, writable, error);
}

bool LogicalDisk::inRange(int64_t first, int64_t count) const {
    // A count of zero fails too. On a 100-sector disk, first 99 with count 2 ends at 101 and is
    // refused.
    if (first < 0 || count <= 0 || first + count > m_sectors) {
        PLATFORM_LOG(3, "logical sectors %lld+%lld outside the disk of %lld sectors", (long long)first, (long long)count,
              (long long)m_sectors);
        return false;
    }
    return true;
}

bool LogicalDisk::isHole(int64_t offset) const {
    const off_t data = ::lseek(m_file.fd(), off_t(offset), SEEK_DATA);
    // Any lseek failure counts as a hole, including ENXIO when no data lies at or past the offset.
    return data < 0 || data > offset;
}

int64_t LogicalDisk::nextWritten(int64_t first) const {
    const off_t data = ::lseek(m_file.fd(), off_t(first * SECTOR_BYTES), SEEK_DATA);
    // Rounds the data offset down to its sector; a data extent begins on a file block, so a sector
    // that only shares a block with written data counts as written.
    return data < 0 ? m_sectors : std::min<int64_t>(m_sectors, int64_t(data) / SECTOR_BYTES);
}

int64_t LogicalDisk::writtenEnd(int64_t first, int64_t count) const {
    const int64_t end = (first + count) * SECTOR_BYTES;
    int64_t last = first * SECTOR_BYTES;
    // Walks data extents: seek to the next data, then to the hole after it. `last` is the end of
    // the latest extent that starts before `end`. With 512-byte sectors, data in [0, 4096) and a
    // query of sectors 0..15 (end 8192), one pass sets last to 4096, the next finds no data, and
    // the result is 8.
    for (int64_t at = last; at < end;) {
        const off_t data = ::lseek(m_file.fd(), off_t(at), SEEK_DATA);
        if (data < 0 || data >= end) {
            break;
        }
        const off_t hole = ::lseek(m_file.fd(), data, SEEK_HOLE);
        at = hole < 0 ? end : std::min<int64_t>(hole, end);
        last = at;
    }
    return ceilDivide(last, SECTOR_BYTES);
}

void LogicalDisk::fillHoles(int64_t from, int64_t to, uint8_t* out) const {
    for (int64_t at = from; at < to;) {
        // The bytes from `at` up to the next data, or up to `to` when there is none, are a hole;
        // pread left them as zeros, and here they become the fill byte.
        off_t data = ::lseek(m_file.fd(), off_t(at), SEEK_DATA);
        const int64_t holeEnd = data < 0 ? to : std::min<int64_t>(data, to);
        std::memset(out + (at - from), m_fill, size_t(holeEnd - at));
        if (holeEnd >= to) {
            return;
        }
        // Continues after the data extent; failure of SEEK_HOLE ends the loop as if the data
        // reached `to`.
        const off_t hole = ::lseek(m_file.fd(), data, SEEK_HOLE);
        at = hole < 0 ? to : int64_t(hole);
    }
}

bool LogicalDisk::fillAround(int64_t from, int64_t to) {
    const int64_t headBlock = from / kFileBlock * kFileBlock;
    const int64_t tailBlock = to / kFileBlock * kFileBlock;
    // The tail block stops at the disk's end, so the padding never grows the file.
    const int64_t tailEnd = std::min(m_sectors * SECTOR_BYTES, tailBlock + kFileBlock);
    // Both looked at before either is written: they may be one block.
    const bool head = headBlock < from && isHole(headBlock);
    const bool tail = tailBlock < to && to < tailEnd && isHole(tailBlock);
    const std::vector<uint8_t> fill(size_t(kFileBlock), m_fill);
    // Each pad is shorter than one block, so the one block-sized buffer covers both. With from
    // 1024 and to 2048 in a hole, this writes fill over [0, 1024) and then [2048, 4096).
    if (head && ::pwrite(m_file.fd(), fill.data(), size_t(from - headBlock), off_t(headBlock)) != ssize_t(from - headBlock)) {
        return false;
    }
    // A `to` that lies on a block boundary needs no tail pad.
    return !tail || ::pwrite(m_file.fd(), fill.data(), size_t(tailEnd - to), off_t(to)) == ssize_t(tailEnd - to);
}

bool LogicalDisk::read(int64_t first, int64_t count, uint8_t* out) {
    if (!inRange(first, count)) {
        return false;
    }
    const size_t n = size_t(count) * SECTOR_BYTES;
    const int64_t at = first * SECTOR_BYTES;
    // A short read fails the whole request.
    if (::pread(m_file.fd(), out, n, off_t(at)) != ssize_t(n)) {
        return false;
    }
    // With a fill of zero, holes already read as the fill.
    if (m_fill != 0) {
        fillHoles(at, at + int64_t(n), out);
    }
    return true;
}

bool LogicalDisk::write(int64_t first, int64_t count, const uint8_t* data) {
    if (!inRange(first, count) || !m_file.keepsSize()) {
        return false;
    }
    const size_t n = size_t(count) * SECTOR_BYTES;
    const int64_t at = first * SECTOR_BYTES;
    // Once the write allocates the block, its untouched bytes would read as zeros rather than fill
    // and fillHoles would no longer see them as a hole, so the padding must come first; if it
    // fails, no data is written.
    if (m_fill != 0 && !fillAround(at, at + int64_t(n))) {
        return false;
    }
    return ::pwrite(m_file.fd(), data, n, off_t(at)) == ssize_t(n);
}

}  // namespace Tessor::taval
