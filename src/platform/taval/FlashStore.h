// The flash array of a simulated device in a sparse file: one record of 512
// data and 16 spare bytes per sector, stored complemented so that a hole in
// the file reads as erased (all bytes 0xFF) and erasing punches holes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/taval/SizedFile.h"

namespace Tessor::taval {

class FlashStore {
public:
    FlashStore() = default;
    FlashStore(const FlashStore&) = delete;
    FlashStore& operator=(const FlashStore&) = delete;

    // Opens the array of `sectors` records; see SizedFile.
    [[nodiscard]] bool open(const std::string& path, int64_t sectors, bool writable, std::string* error);
    // A station holds the array while the device is plugged in: false when
    // another one holds it already.
    [[nodiscard]] bool hold();
    void letGo();
    // True while some station holds the array.
    bool held() const { return held(m_file.fd()); }
    // True while some station holds the array file open as `fd`, however
    // the rest of its device reads.
    static bool held(int fd);
    // Whether `path` names this array's file, not one put in its place.
    bool isFile(const std::string& path) const;

    // Records [first, first + count) in their true (uncomplemented) form;
    // writes and erases fail once the file lost its size (see SizedFile).
    [[nodiscard]] bool read(int64_t first, int64_t count, uint8_t* records);
    [[nodiscard]] bool write(int64_t first, int64_t count, const uint8_t* records);
    [[nodiscard]] bool erase(int64_t first, int64_t count);

    // True when no record of the range was programmed since its erase.
    bool isErased(int64_t first, int64_t count) const;
    // First record at or after `from` that may hold data; -1 when none.
    int64_t nextWritten(int64_t from) const;
    // The record after the last of the written stretch at or after `from`.
    int64_t writtenEnd(int64_t from) const;
    // True when a record of the range was programmed since its erase, or
    // the range cannot be read.
    [[nodiscard]] bool holdsData(int64_t first, int64_t count);
    int64_t sectors() const { return m_sectors; }
    // The device's command is over (see SizedFile).
    void endCommand() { m_file.endCommand(); }

private:
    SizedFile m_file;
    int64_t m_sectors = 0;
    std::vector<uint8_t> m_scratch;
};

}  // namespace Tessor::taval
