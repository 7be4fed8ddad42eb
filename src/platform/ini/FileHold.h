// A settings file one process at a time writes: taken for as long as the
// holder lives, a second taker is told it is held. The file is named as the
// INI layer finds it (any letter case, see HostPath) and followed through
// links, and held twice over: by its place, the folder it stands in (its
// device and inode, whatever path leads there) and its name in it, and by
// the file itself (its device and inode), moved to each file the holder
// writes in its place. A file of more than one name is not held: every write
// replaces it by a rename, which would part the names.
//
// Both holds are PlaceHold's names, let go however the holder ends.
//
// While held, every write of the file in this process (IniEdit) goes through
// the hold: it reads and writes the file the hold took or last wrote, in the
// folder it holds, and only while the file's path still leads there. Once it
// does not (the folder moved or replaced, a link flipped, the file renamed
// or replaced, or given another name), the hold is lost for good: the file is
// let go and written no more until the holder starts again.
#pragma once

#include <sys/stat.h>

#include <string>

namespace Tessor::IO {

class FileHold {
public:
    enum class Outcome { Taken, HeldElsewhere, MoreNames, Unavailable };

    // Tries to take the file `path` names for this process.
    explicit FileHold(const std::string& path);
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    Outcome outcome() const { return m_outcome; }
    // Why the hold could not be tried (Unavailable): the file cannot be
    // found, or the system gives no socket; how many names the file has
    // (MoreNames).
    const std::string& reason() const { return m_reason; }

    // The hold of this process that a write of `hostPath` (a path of the
    // host) goes through: the path the hold was taken by, or one leading to
    // the file held. Null when there is none.
    static FileHold* of(const std::string& hostPath);

    // The bytes of the held file. False with the reason, `exists` telling
    // nothing, when it cannot be read or the hold is lost.
    [[nodiscard]] bool read(std::string& bytes, std::string& reason);
    // Replaces the held file with `bytes` as IniText::save does, synced, and
    // holds the new file. False with the reason when it is not written, or
    // when the hold is lost before or by the write.
    [[nodiscard]] bool replace(const std::string& bytes, std::string& reason);

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity& other) const { return device == other.device && inode == other.inode; }
    };
    static Identity identityOf(const struct stat& st) { return Identity{st.st_dev, st.st_ino}; }

    // Empty while the file's path leads to the file held, in the folder
    // held, by one name; else what changed.
    std::string changed() const;
    // Whether the file is held still; loses it when it changed, with the
    // reason.
    [[nodiscard]] bool stillHeld(std::string& reason);
    // Lets the file go for good, `why` told to every later write.
    void lose(const std::string& why);
    void letGo();

    Outcome m_outcome = Outcome::Unavailable;
    std::string m_reason;
    // The path as the hold was taken, made absolute: the station's name.
    std::string m_path;
    std::string m_name;  // in the held folder
    Identity m_folder;
    Identity m_file;
    int m_folderFd = -1;
    int m_fileFd = -1;
    int m_placeSocket = -1;
    int m_fileSocket = -1;
    // Why the hold is lost; empty while it is not.
    std::string m_lost;
};

}  // namespace Tessor::IO
