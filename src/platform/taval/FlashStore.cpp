/*
 * Keeps a simulated device's flash array in a file of fixed-size records, storing every byte
 * complemented so that zero-filled or punched stretches of the file read back as erased. Reads and
 * writes complement on the way through, and erase punches holes or, where that fails, writes
 * zeros. isErased, nextWritten and writtenEnd ask the file system where data and holes lie instead
 * of reading bytes. A non-blocking exclusive flock marks the station holding the array, and a
 * shared probe tests for one. open must come first, since it sets the sector count the range
 * queries clamp to.
 */
#include "platform/taval/FlashStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/CeilDivide.h"
#include "platform/ini/RegularFile.h"
#include "platform/taval/FileTransfer.h"
#include "platform/taval/Geometry.h"
#include "platform/taval/SizedFile.h"
#include "platform/taval/SpareZone.h"
#include "platform/orrin/PlatformLog.h"

namespace Tessor::taval {

namespace {

// Writes the bitwise complement of n bytes, eight at a time through memcpy (no unaligned loads)
// and then the last 0 to 7 singly; in and out may be the same buffer, as read uses it.
void complement(const uint8_t* in, uint8_t* out, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, in + i, 8);
        w = ~w;
        std::memcpy(out + i, &w, 8);
    }
    for (; i < n; ++i) {
        out[i] = uint8_t(~in[i]);
    }
}

}  // namespace

bool FlashStore::open(const std::string& path, int64_t sectors, bool writable, std::string* error) {
    m_sectors = sectors;
    return m_file.open(path, sectors * RECORD_BYTES, writable, error);
}

// Fails at once rather than waiting when another open file description already holds a lock on the
// file.
bool FlashStore::hold() { return ::flock(m_file.fd(), LOCK_EX | LOCK_NB) == 0; }

void FlashStore::letGo() { ::flock(m_file.fd(), LOCK_UN); }

bool FlashStore::held(int fd) {
    // A shared lock is refused only while another description holds an exclusive one, so refusal
    // means held; a probe that succeeds is dropped straight away.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        return true;
    }
    ::flock(fd, LOCK_UN);
    return false;
}

bool FlashStore::isFile(const std::string& path) const { return IO::namesFile(path, m_file.fd()); }

bool FlashStore::read(int64_t first, int64_t count, uint8_t* records) {
    const size_t n = size_t(count) * RECORD_BYTES;
    // A short read, such as one running past the file's end, fails the whole call.
    if (readAt(m_file.fd(), records, n, off_t(first * RECORD_BYTES)) != n) {
        PLATFORM_LOG(3, "flash store read of %lld records at %lld failed: %s", (long long)count, (long long)first,
              std::strerror(errno));
        return false;
    }
    // Undoes the stored complement in place, so a hole (zeros on disk) comes back as 0xFF bytes.
    complement(records, records, n);
    return true;
}

bool FlashStore::write(int64_t first, int64_t count, const uint8_t* records) {
    if (!m_file.keepsSize()) {
        return false;
    }
    const size_t n = size_t(count) * RECORD_BYTES;
    // The complemented copy goes to m_scratch, so the caller's records stay unchanged.
    m_scratch.resize(n);
    complement(records, m_scratch.data(), n);
    if (writeAt(m_file.fd(), m_scratch.data(), n, off_t(first * RECORD_BYTES)) != n) {
        PLATFORM_LOG(3, "flash store write of %lld records at %lld failed: %s", (long long)count, (long long)first,
              std::strerror(errno));
        return false;
    }
    return true;
}

bool FlashStore::erase(int64_t first, int64_t count) {
    if (!m_file.keepsSize()) {
        return false;
    }
    // The punched range reads as zeros, which is erased once complemented, and becomes a hole the
    // SEEK_DATA queries skip.
    if (::fallocate(m_file.fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(first * RECORD_BYTES),
                    off_t(count * RECORD_BYTES)) == 0) {
        return true;
    }
    // File systems without hole punching: write zeros (erased) instead.
    m_scratch.assign(size_t(count) * RECORD_BYTES, 0);
    return writeAt(m_file.fd(), m_scratch.data(), m_scratch.size(), off_t(first * RECORD_BYTES)) == m_scratch.size();
}

bool FlashStore::isErased(int64_t first, int64_t count) const {
    const off_t at = ::lseek(m_file.fd(), off_t(first * RECORD_BYTES), SEEK_DATA);
    // ENXIO means no data lies at or after the start, so the range is erased. Example: first 10,
    // count 2, next data at record 12 gives 12*RECORD_BYTES >= 12*RECORD_BYTES, erased.
    return at < 0 ? errno == ENXIO : int64_t(at) >= (first + count) * RECORD_BYTES;
}

int64_t FlashStore::nextWritten(int64_t from) const {
    const off_t at = ::lseek(m_file.fd(), off_t(from * RECORD_BYTES), SEEK_DATA);
    if (at < 0) {
        return -1;
    }
    // Rounds the data offset down to its record; data found past the last sector gives -1.
    const int64_t record = int64_t(at) / RECORD_BYTES;
    return record < m_sectors ? record : -1;
}

int64_t FlashStore::writtenEnd(int64_t from) const {
    const off_t data = ::lseek(m_file.fd(), off_t(from * RECORD_BYTES), SEEK_DATA);
    // SEEK_HOLE from the data found marks where that stretch ends; rounding up counts a partly
    // written record as written. With no data at or after from, the result is m_sectors.
    const off_t hole = data < 0 ? -1 : ::lseek(m_file.fd(), data, SEEK_HOLE);
    return hole < 0 ? m_sectors : std::min(m_sectors, ceilDivide(int64_t(hole), int64_t(RECORD_BYTES)));
}

bool FlashStore::holdsData(int64_t first, int64_t count) {
    m_scratch.resize(size_t(count) * RECORD_BYTES);
    // An unreadable range is reported as holding data, never as blank.
    if (!read(first, count, m_scratch.data())) {
        return true;
    }
    for (int64_t i = 0; i < count; ++i) {
        if (isProgrammed(m_scratch.data() + i * RECORD_BYTES)) {
            return true;
        }
    }
    return false;
}

}  // namespace Tessor::taval
