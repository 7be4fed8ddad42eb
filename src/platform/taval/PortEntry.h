// A port entry of a ports folder as one look found it: the device folder it
// leads to, with the entry itself and that folder's flash file held open by
// what they are rather than by name. An entry made again, or a device put
// in the folder's place, never passes for the one taken, however quickly
// it came: a file held open keeps its identity from being handed on.
#pragma once

#include <string>

namespace Tessor::taval {

class PortEntry {
public:
    PortEntry() = default;
    ~PortEntry();
    PortEntry(PortEntry&& other) noexcept;
    PortEntry& operator=(PortEntry&& other) noexcept;
    PortEntry(const PortEntry&) = delete;
    PortEntry& operator=(const PortEntry&) = delete;

    // The entry at `path` now; empty when it leads to no folder.
    static PortEntry look(const std::string& path);
    bool empty() const { return m_folder.empty(); }
    // The device folder, canonical.
    const std::string& folder() const { return m_folder; }
    // Whether the entry at `path` is still this one, leading to the same
    // device.
    bool standsAt(const std::string& path) const;
    // Takes the flash file a plug of the folder has just made, when the
    // folder had none at the look.
    void takeMadeFlash();

private:
    void close();

    std::string m_folder;
    int m_entry = -1;
    int m_flash = -1;
};

}  // namespace Tessor::taval
