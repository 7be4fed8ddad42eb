// What a copy onto a volume is given, walked once before the copy tool runs:
// a host folder (its entries are copied, folders it links to followed as the
// tool follows them) or one file. It tells how much there is to copy and why
// no attempt could copy it as given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tessor::taval {

class CopySource {
public:
    explicit CopySource(const std::string& source);

    // The bytes of its files and the files and folders copied.
    uint64_t bytes() const { return m_bytes; }
    uint64_t entries() const { return m_entries; }
    // Why the copy cannot be made: an entry that is neither file nor folder
    // (a FIFO or a device would hold the tool for good), a folder that
    // cannot be read, or else the first name the volume cannot take as
    // given; empty when it can be tried.
    const std::string& refusal() const { return m_notFiles.empty() ? m_name : m_notFiles; }

private:
    void walk(const std::filesystem::path& folder);
    // Checks the names of one folder's entries, `relative` to the source.
    void checkNames(const std::vector<std::pair<std::string, std::string>>& names);

    std::filesystem::path m_root;
    uint64_t m_bytes = 0;
    uint64_t m_entries = 0;
    std::string m_notFiles;
    std::string m_name;
    // Folders walked, by device and inode: a link back up is walked once.
    std::set<std::pair<uint64_t, uint64_t>> m_walked;
};

}  // namespace Tessor::taval
