// A settings file one process at a time writes: taken for as long as the
// holder lives, a second taker is told it is held. The file is named as the
// INI layer finds it (any letter case, see HostPath) and followed through
// links, and held by its place: the folder it stands in (its device and
// inode, whatever path leads there) and its name in it. A lock on the file
// itself would be lost at its next write, which replaces it by a rename.
//
// The hold is a name bound in Linux's abstract socket namespace: the kernel
// lets it go with its descriptor however the holder ends (SIGKILL too), it
// leaves no file behind that a later start could take for a holder, and it
// needs no write in the file's folder, so a read-only folder is held too.
// Its reach is the network namespace: holders in two containers of their
// own on one disk do not see each other.
#pragma once

#include <string>

namespace Tessor::IO {

class FileHold {
public:
    enum class Outcome { Taken, HeldElsewhere, Unavailable };

    // Tries to take the file `path` names for this process.
    explicit FileHold(const std::string& path);
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    Outcome outcome() const { return m_outcome; }
    // Why the hold could not be tried (Unavailable): the file cannot be
    // found, or the system gives no socket.
    const std::string& reason() const { return m_reason; }

private:
    int m_socket = -1;
    Outcome m_outcome = Outcome::Unavailable;
    std::string m_reason;
};

}  // namespace Tessor::IO
