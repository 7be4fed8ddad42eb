// What a copy onto a volume is given, walked once before anything is
// written: a host folder (its entries are copied, each link as what it leads
// to, wherever that is) or one file. It holds the folders and files to copy
// as found then, tells how much there is, why no attempt could copy it as
// given, and whether an entry changed since; it opens a file only as walked.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Tessor::taval {

class CopySource {
public:
    // A file or folder under its name in the folder that holds it.
    struct Entry {
        std::string name;
        std::filesystem::path path;  // through the links that lead to it
        int folder = -1;             // a folder's place in folders(); -1 for a file
        uint64_t bytes = 0;
        int64_t modified = 0;        // nanoseconds since the epoch
        dev_t device = 0;
        ino_t inode = 0;
        uint64_t nameUnits = 0;          // UTF-16 units of its name
        uint64_t directoryEntries = 0;   // it takes in its folder
    };
    struct Folder {
        std::string relative;  // under the source; empty for the top
        std::vector<Entry> entries;
        int parent = -1;
        dev_t device = 0;
        ino_t inode = 0;
        uint64_t relativeUnits = 0;     // UTF-16 units of `relative`
        uint64_t directoryEntries = 0;  // its entries take, but "." and ".."
    };
    // True when the walk is to stop; asked before each entry.
    using StopCheck = std::function<bool()>;

    CopySource(const std::string& source, const StopCheck& stop);

    // The top first: the source folder's entries, or the one file.
    const std::vector<Folder>& folders() const { return m_folders; }
    // `entry` of `folder`, or `folder`, as a cause names it, relative to
    // the source.
    std::string shown(const Folder& folder, const Entry& entry) const;
    std::string shown(const Folder& folder) const;
    // The bytes of its files and the files and folders copied.
    uint64_t bytes() const { return m_bytes; }
    uint64_t entries() const { return m_entries; }
    // Why the copy cannot be made: an entry that is no file or folder (a
    // FIFO, a device), a link that leads nowhere or back into a folder
    // above it, a folder that cannot be read, a file larger than FAT files
    // can be, or else the first name the volume cannot take as given; empty
    // when it can be tried.
    const std::string& refusal() const { return m_entryRefusal.empty() ? m_nameRefusal : m_entryRefusal; }
    // Whether `stop` ended the walk: nothing is known then.
    bool stopped() const { return m_stopped; }
    // Why `entry` of `folder` is not now as it was walked (it changed, or it
    // or the source is gone); empty when it is.
    std::string whyChanged(const Folder& folder, const Entry& entry) const;
    // A descriptor of file `entry` of `folder`, opened without waiting on
    // what it finds, or -1 and why: it is no longer the regular file walked.
    [[nodiscard]] int open(const Folder& folder, const Entry& entry, std::string* refusal) const;

private:
    // Reads folder `index`, adding the folders it holds.
    void walk(int index, const StopCheck& stop);
    // Checks the names of one folder's entries.
    void checkNames(const Folder& folder);
    // Whether the folder `entry` leads to is folder `index` or one above it.
    bool leadsAbove(const Entry& entry, int index) const;
    // Why the entry `name` of folder `index` cannot be copied; empty when it
    // can, with `entry` filled.
    std::string take(int index, const std::string& name, Entry* entry) const;

    std::filesystem::path m_root;
    std::vector<Folder> m_folders;
    uint64_t m_bytes = 0;
    uint64_t m_entries = 0;
    std::string m_entryRefusal;
    std::string m_nameRefusal;
    bool m_stopped = false;
};

}  // namespace Tessor::taval
