// Plugging by operators: a folder with entries "port<N>", each a symbolic
// link to (or a copy of) a device folder. An entry that appears plugs the
// device into port N, one that disappears pulls it, and one made again, or
// whose device folder was put in its place, is a pull followed by a plug,
// however quickly it came. Each look at the folder pulls before it plugs,
// so a device moved to another port between two looks is taken there.
// The folder is named by the environment variable TAVAL_PORTS of the
// running tool. While the tool runs, the file "port-count" in the folder
// tells how many ports it has; the tool holds it locked, and a second tool
// on the folder is refused: the two would take each other's devices. A
// folder removed and made again while the tool runs is taken again when no
// other tool holds it; otherwise the tool stops watching it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/taval/PortEntry.h"

namespace Tessor::taval {

class Hub;

class PortsFolder {
public:
    // Watches `folder` for the hub; null, told on standard error, when
    // another running tool watches it.
    static std::unique_ptr<PortsFolder> watch(Hub& hub, const std::string& folder);
    ~PortsFolder();
    PortsFolder(const PortsFolder&) = delete;
    PortsFolder& operator=(const PortsFolder&) = delete;
    // Brings the hub in line with the folder.
    void poll();

    static constexpr const char* kEnvironment = "TAVAL_PORTS";
    static std::string entryName(int port) { return "port" + std::to_string(port); }
    static constexpr const char* kPortCountFile = "port-count";

private:
    enum class Lock { Taken, HeldElsewhere, Unavailable };
    // Locks the folder's port-count file for this tool: its descriptor in
    // `fd` when taken; why not in `reason` when unavailable (a FIFO or a
    // device there is refused, never waited on).
    static Lock lockCountFile(const std::string& folder, int* fd, std::string* reason);
    // `countFile` is the port-count file held for this tool, -1 when it
    // cannot be made.
    PortsFolder(Hub& hub, std::string folder, int countFile);
    void writePortCount();
    // Whether the folder's port-count file is the one this tool holds.
    bool holdsCountFile() const;
    // False once the folder is another tool's: its entries are no longer this tool's to follow.
    bool keepFolder();
    // Pulls the device this folder plugged into `port`, if any, and forgets
    // the port's entry.
    void pull(int port);
    // Plugs the device of the port's entry, looked at now when none was
    // taken.
    void plug(int port);
    // The operator watches the console, not the log.
    static void tell(const std::string& text);

    Hub& m_hub;
    std::string m_folder;
    int m_countFile;
    bool m_watching = true;
    // Per port, the entry last taken and what came of it. An entry refused
    // is not tried again, one made anew is; one refused while its device
    // sat in another port of this hub, or while a port's run still held it
    // pulled out, is tried again until that port lets go of it. A refusal
    // is told once.
    struct Taken {
        PortEntry entry;
        bool plugged = false;
        bool waiting = false;
        bool told = false;
    };
    std::vector<Taken> m_taken;
};

}  // namespace Tessor::taval
