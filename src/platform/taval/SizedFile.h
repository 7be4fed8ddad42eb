// One of a device's files whose size its description fixes, open while the
// device is. A missing file is made at that size (sparse) when writing is
// allowed; a file of another size is refused with both sizes named and left
// as it is, and one that is no regular file (a FIFO, a device, a folder) is
// refused without being waited on. Something outside may still cut or grow the file later: from
// then on nothing more is written to it, since a write past a cut end would
// only grow it back with a hole that reads as blank.
#pragma once

#include <cstdint>
#include <string>

namespace Tessor::taval {

class SizedFile {
public:
    SizedFile() = default;
    SizedFile(const SizedFile&) = delete;
    SizedFile& operator=(const SizedFile&) = delete;
    ~SizedFile();

    // False with `error` set; `created` (when given) tells whether the file
    // was made just now.
    [[nodiscard]] bool open(const std::string& path, int64_t bytes, bool writable, std::string* error,
                            bool* created = nullptr);
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    // Where the open file lies now: its folder may have been moved, and
    // another file put at `path()`, since it was opened.
    std::string currentPath() const;

    // True while the file keeps its size. The size is looked at once a
    // command, before the command's first write; false, logged once, for
    // good after something outside changed it.
    [[nodiscard]] bool keepsSize();
    // The command is over: the next write looks at the size again.
    void endCommand() { m_sizeSeen = false; }

private:
    int m_fd = -1;
    int64_t m_bytes = 0;
    std::string m_path;
    bool m_sizeSeen = false;
    bool m_sizeLost = false;
};

}  // namespace Tessor::taval
