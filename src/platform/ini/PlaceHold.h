// A file's place, the folder it stands in (its device and inode, whatever
// path leads there) and its name in it, written by one process at a time:
// while it is held, a second taker is told so. The place is held whether a
// file stands there or not, so a file emptied, or renamed away and made
// again as a log rotates, stays held.
//
// Holds are names bound in Linux's abstract socket namespace: the kernel lets
// them go with their descriptors however the holder ends (SIGKILL too), they
// leave no file behind that a later start could take for a holder, and they
// need no write in the folder, so a read-only folder is held too. Their
// reach is the network namespace: holders in two containers of their own on
// one disk do not see each other.
#pragma once

#include <sys/types.h>

#include <string>

namespace Tessor::IO {

class PlaceHold {
public:
    enum class Outcome { Taken, HeldElsewhere, Unavailable };

    // Holds nothing.
    PlaceHold() = default;
    // Takes the place `hostPath` (a path of the host) names: the file it
    // leads to through links, or the name in its folder while none stands.
    explicit PlaceHold(const std::string& hostPath);
    ~PlaceHold();
    PlaceHold(PlaceHold&& other) noexcept;
    PlaceHold& operator=(PlaceHold&& other) noexcept;
    PlaceHold(const PlaceHold&) = delete;
    PlaceHold& operator=(const PlaceHold&) = delete;

    Outcome outcome() const { return m_outcome; }
    // Why the place was not taken.
    const std::string& reason() const { return m_reason; }

    // Binds the name of the place `name` in the folder of that device and
    // inode, or of the file of that device and inode, to a new socket: its
    // descriptor, or -1 with errno set (EADDRINUSE: another holds it).
    [[nodiscard]] static int bindPlace(dev_t folderDevice, ino_t folderInode, const std::string& name);
    [[nodiscard]] static int bindFile(dev_t device, ino_t inode);

private:
    static int bindName(const std::string& text);

    int m_socket = -1;
    Outcome m_outcome = Outcome::Unavailable;
    std::string m_reason;
};

}  // namespace Tessor::IO
