// State of every flash page of a simulated device, one byte a page in a
// file beside the flash array: erased, data or the controller's scan
// pattern, the programs since the last erase and the parity of all programs
// the page ever took. Pattern passes change only these bytes, never the
// flash array, so a scan of a large device costs no data I/O.
// The bytes are worked on in memory and the changed stretches written back
// to the file: a file cut short or a full disk under it then fails the
// device's operations, where a mapping of the file would fault the whole
// process. Programs are written back at most once a second (see
// endCommand), so a kill may lose the last of them: a pattern page then
// reads as before its pattern, never as more than it holds, and a data
// page, whose data the flash array keeps, takes its state again from the
// array at open. An erase of pages the file holds as programmed is on file
// as the erase ends.
// A stretch of the file is read when one of its pages is first asked for:
// an open reads only the stretches where the flash array holds data, and a
// page never asked for takes no memory. A stretch the file holds nothing of
// is left untouched until a page of it is programmed: erasing it or looking
// for data in it touches no memory (a scan's whole-flash erase of a new
// device would otherwise fault in all of it).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/taval/SizedFile.h"

namespace Tessor::taval {

class FlashStore;

enum class PageState : uint8_t { Erased = 0, Data = 1, Pattern = 2 };

class PageStates {
public:
    PageStates() = default;
    PageStates(const PageStates&) = delete;
    PageStates& operator=(const PageStates&) = delete;
    ~PageStates();

    // Opens the file (see SizedFile); every page the flash array holds data
    // for is a data page.
    [[nodiscard]] bool open(const std::string& path, int64_t pages, int sectorsPerPage, FlashStore& flash,
              std::string* error);

    PageState state(int64_t page) const { return PageState(byteOf(page) & kStateMask); }
    int programs(int64_t page) const { return (byteOf(page) >> kCountShift) & kCountMax; }
    // True after the 1st, 3rd, 5th ... program in the page's life.
    bool oddLifetimeProgram(int64_t page) const { return (byteOf(page) & kParityBit) != 0; }
    // Written by the scan firmware's host-data command since the erase.
    bool scanWritten(int64_t page) const { return (byteOf(page) & kScanBit) != 0; }
    bool programmedSinceErase(int64_t page) const { return state(page) != PageState::Erased; }

    // One program of the page: an erased page takes `to`, a programmed page
    // keeps its state (pattern over data is no pattern; data over pattern
    // is data).
    void program(int64_t page, PageState to, bool scanWrite = false);
    void erase(int64_t firstPage, int64_t count);
    // True when some page of the range holds data.
    bool anyData(int64_t firstPage, int64_t count) const;
    // The device's command is over: saves when it erased pages the file
    // holds as programmed, or the last save is kBatch old. False once a
    // stretch could not be read (the file cut from outside): the states
    // answered since are not those on file.
    [[nodiscard]] bool endCommand();
    // Writes the pages changed since the last save to the file; false,
    // logged, when the file no longer has its size or does not take them.
    [[nodiscard]] bool save();

private:
    // Changes are written back in stretches of 1 << kStretchShift pages, a
    // file-system block.
    static constexpr int kStretchShift = 12;
    static constexpr std::chrono::seconds kBatch{1};
    // What memory holds of a stretch: nothing yet (unread), zeros it never
    // touched (blank: the file holds none of it), or the states.
    enum StretchHeld : uint8_t { kUnread = 0, kBlank = 1, kHeld = 2 };
    void readIfUnread(size_t stretch) const {
        if (m_held[stretch] == kUnread) {
            read(stretch);
        }
    }
    bool isBlank(size_t stretch) const {
        readIfUnread(stretch);
        return m_held[stretch] == kBlank;
    }
    // The stretch read when it was not, and held from now on: a page of it
    // is to change.
    void hold(size_t stretch);
    // The end of the piece of [at, end) that lies in the stretch of `at`.
    static size_t pieceEnd(size_t at, size_t end) {
        return std::min(end, ((at >> kStretchShift) + 1) << kStretchShift);
    }
    // The page's state byte (a blank one reads as the zeros it holds).
    uint8_t byteOf(int64_t page) const {
        readIfUnread(size_t(page >> kStretchShift));
        return m_bytes[page];
    }
    void read(size_t stretch) const;
    void takeDataPages(FlashStore& flash, int sectorsPerPage);
    // Notes which stretches of [first, end) the file holds programmed pages of.
    void noteOnFile(size_t first, size_t end) const;

    static constexpr uint8_t kStateMask = 0x03;
    static constexpr int kCountShift = 2;
    static constexpr uint8_t kCountMax = 0x0F;
    static constexpr uint8_t kParityBit = 0x40;
    static constexpr uint8_t kScanBit = 0x80;

    uint8_t* m_bytes = nullptr;  // untouched pages of it take no memory
    size_t m_length = 0;
    // Stretches are read as the const questions first ask for them.
    mutable SizedFile m_file;
    mutable std::vector<uint8_t> m_held;  // a StretchHeld a stretch
    mutable std::vector<uint8_t> m_programmedOnFile;  // 1 for a stretch that holds some
    mutable std::string m_unreadable;  // why a stretch could not be read; empty while all could
    // Since the last save: 1 for a stretch changed, whether any was and
    // whether one must be on file as its command ends.
    std::vector<uint8_t> m_stretchChanged;
    bool m_unsaved = false;
    bool m_mustSave = false;
    std::chrono::steady_clock::time_point m_lastSave;
};

}  // namespace Tessor::taval
