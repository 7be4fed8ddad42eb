#include "platform/taval/PageStates.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/PrintableText.h"
#include "platform/orrin/PlatformLog.h"
#include "platform/taval/FileTransfer.h"
#include "platform/taval/FlashStore.h"
#include "platform/taval/SizedFile.h"

namespace Tessor::taval {

PageStates::~PageStates() {
    if (m_bytes != nullptr) {
        ::munmap(m_bytes, m_length);
    }
}

bool PageStates::open(const std::string& path, int64_t pages, int sectorsPerPage, FlashStore& flash,
                      std::string* error) {
    bool fresh = false;
    if (!m_file.open(path, pages, true, error, &fresh)) {
        return false;
    }
    m_length = size_t(pages);
    // Anonymous memory reads as zeros (erased) until a page of it is written.
    void* map = ::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        *error = printableText(path) + ": " + std::strerror(errno);
        return false;
    }
    m_bytes = static_cast<uint8_t*>(map);
    m_stretchChanged.assign(size_t((pages >> kStretchShift) + 1), 0);
    m_programmedOnFile.assign(m_stretchChanged.size(), 0);
    // A file just made holds nothing to read.
    m_held.assign(m_stretchChanged.size(), fresh ? kBlank : kUnread);
    takeDataPages(flash, sectorsPerPage);
    if (!m_unreadable.empty()) {
        *error = printableText(path) + ": " + m_unreadable;
        return false;
    }
    if (!save()) {
        *error = printableText(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void PageStates::read(size_t stretch) const {
    m_held[stretch] = kBlank;
    const size_t from = stretch << kStretchShift;
    const size_t length = std::min(m_length, from + (size_t(1) << kStretchShift)) - from;
    // A cut file would read as blank: its size is looked at afresh, as a
    // state may be asked for between commands.
    m_file.endCommand();
    if (!m_file.keepsSize()) {
        m_unreadable = std::strerror(errno);
        return;
    }
    // A hole of the sparse file is erased pages, as the memory reads already.
    const off_t data = ::lseek(m_file.fd(), off_t(from), SEEK_DATA);
    if ((data < 0 && errno == ENXIO) || data >= off_t(from + length)) {
        return;
    }
    m_held[stretch] = kHeld;
    errno = 0;
    if (readAt(m_file.fd(), m_bytes + from, length, off_t(from)) != length) {
        m_unreadable = errno != 0 ? std::strerror(errno) : "cut short while read";
        PLATFORM_LOG(3, "%s: the page states of pages %zu+%zu cannot be read: %s",
                     printableText(m_file.path()).c_str(), from, length, m_unreadable.c_str());
        return;
    }
    noteOnFile(stretch, stretch + 1);
}

void PageStates::noteOnFile(size_t first, size_t end) const {
    // Eight page states a word.
    constexpr uint64_t kStates = 0x0101010101010101ULL * kStateMask;
    for (size_t s = first; s < end; ++s) {
        const size_t to = std::min(m_length, (s + 1) << kStretchShift);
        uint64_t any = 0;
        size_t at = s << kStretchShift;
        for (; at + 8 <= to; at += 8) {
            uint64_t eight;
            std::memcpy(&eight, m_bytes + at, 8);
            any |= eight;
        }
        for (; at < to; ++at) {
            any |= m_bytes[at];
        }
        m_programmedOnFile[s] = (any & kStates) != 0;
    }
}

// A new file has no data pages yet; a kept one lacks those of a command
// that a kill cut short between the array and the save.
void PageStates::takeDataPages(FlashStore& flash, int sectorsPerPage) {
    for (int64_t s = flash.nextWritten(0); s >= 0;) {
        const int64_t end = flash.writtenEnd(s);
        int64_t page = s / sectorsPerPage;
        do {
            if (state(page) != PageState::Data && flash.holdsData(page * sectorsPerPage, sectorsPerPage)) {
                program(page, PageState::Data);
            }
        } while (++page * sectorsPerPage < end);
        s = page * sectorsPerPage < flash.sectors() ? flash.nextWritten(page * sectorsPerPage) : -1;
    }
}

bool PageStates::endCommand() {
    // The next command looks at the size afresh, for the stretches it reads too.
    m_file.endCommand();
    if (!m_unreadable.empty()) {
        errno = EIO;
        return false;
    }
    if (!m_unsaved || (!m_mustSave && std::chrono::steady_clock::now() - m_lastSave < kBatch)) {
        return true;
    }
    return save();
}

bool PageStates::save() {
    if (!m_unsaved) {
        return true;
    }
    // Saves come once a command at most, some between commands: the size
    // is looked at afresh each time.
    m_file.endCommand();
    if (!m_file.keepsSize()) {
        return false;
    }
    const auto first = m_stretchChanged.begin();
    const auto last = m_stretchChanged.end();
    for (auto run = std::find(first, last, 1); run != last;) {
        const auto runEnd = std::find(run, last, 0);
        const size_t from = size_t(run - first) << kStretchShift;
        const size_t to = std::min(m_length, size_t(runEnd - first) << kStretchShift);
        if (writeAt(m_file.fd(), m_bytes + from, to - from, off_t(from)) != to - from) {
            PLATFORM_LOG(3, "%s: the page states are not saved: %s", printableText(m_file.path()).c_str(),
                         std::strerror(errno));
            return false;
        }
        noteOnFile(size_t(run - first), size_t(runEnd - first));
        run = std::find(runEnd, last, 1);
    }
    std::fill(first, last, 0);
    m_unsaved = false;
    m_mustSave = false;
    m_lastSave = std::chrono::steady_clock::now();
    return true;
}

void PageStates::hold(size_t stretch) {
    readIfUnread(stretch);
    m_held[stretch] = kHeld;
}

void PageStates::program(int64_t page, PageState to, bool scanWrite) {
    const size_t stretch = size_t(page >> kStretchShift);
    if (m_held[stretch] != kHeld) {
        hold(stretch);
    }
    uint8_t b = m_bytes[page];
    const int count = (b >> kCountShift) & kCountMax;
    if ((b & kStateMask) == uint8_t(PageState::Erased) || to == PageState::Data) {
        b = uint8_t((b & ~kStateMask) | uint8_t(to));
    }
    if (count < kCountMax) {
        b = uint8_t((b & ~(kCountMax << kCountShift)) | (count + 1) << kCountShift);
    }
    b ^= kParityBit;
    if (scanWrite) {
        b |= kScanBit;
    }
    m_bytes[page] = b;
    m_stretchChanged[stretch] = 1;
    m_unsaved = true;
}

void PageStates::erase(int64_t firstPage, int64_t count) {
    const size_t end = size_t(firstPage + count);
    for (size_t at = size_t(firstPage); at < end; at = pieceEnd(at, end)) {
        const size_t stretch = at >> kStretchShift;
        if (isBlank(stretch)) {
            continue;  // erased already
        }
        const size_t to = pieceEnd(at, end);
        for (size_t p = at; p < to; ++p) {
            m_bytes[p] &= kParityBit;
        }
        m_stretchChanged[stretch] = 1;
        // Left on file as programmed, the pages would claim a pattern or
        // data after a kill.
        m_mustSave = m_mustSave || m_programmedOnFile[stretch] != 0;
        m_unsaved = true;
    }
}

bool PageStates::anyData(int64_t firstPage, int64_t count) const {
    // A data page has bit 0 of its state set and bit 1 clear: eight states a word.
    constexpr uint64_t kLowBits = 0x0101010101010101ULL;
    const size_t end = size_t(firstPage + count);
    for (size_t at = size_t(firstPage); at < end; at = pieceEnd(at, end)) {
        if (isBlank(at >> kStretchShift)) {
            continue;
        }
        const size_t to = pieceEnd(at, end);
        uint64_t data = 0;
        size_t p = at;
        for (; p + 8 <= to; p += 8) {
            uint64_t eight;
            std::memcpy(&eight, m_bytes + p, 8);
            data |= eight & ~(eight >> 1) & kLowBits;
        }
        for (; p < to; ++p) {
            data |= (m_bytes[p] & kStateMask) == uint8_t(PageState::Data) ? 1 : 0;
        }
        if (data != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace Tessor::taval
