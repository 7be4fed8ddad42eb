#include "PortCommands.h"

#include "FolderArguments.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "core/PrintableText.h"
#include "platform/ini/RegularFile.h"
#include "platform/taval/DeviceDescription.h"
#include "platform/taval/FlashStore.h"
#include "platform/taval/PortsFolder.h"
#include "platform/taval/VirtualDevice.h"

namespace {

namespace fs = std::filesystem;
using Tessor::taval::FlashStore;
using Tessor::taval::PortsFolder;
using Tessor::printableExcerpt;
using Tessor::printableText;

int fail(const std::string& message) {
    std::fprintf(stderr, "usbsim: %s\n", message.c_str());
    return 1;
}

// Port number of `text`, decimal digits alone; -1 when `text` is no port.
int portNumber(const std::string& text) {
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    const int n = std::stoi(text);
    return n > 63 ? -1 : n;
}

std::string portEntry(const std::string& ports, int port) { return ports + "/" + PortsFolder::entryName(port); }

// What the folder's port-count file tells of the tool watching it.
struct Watcher {
    bool running = false;  // a tool holds the file locked
    int ports = 0;         // 0 when no tool says
};

// False, with the reason, when the port-count file is there but cannot be
// read: a FIFO or a device named so is refused, never waited on.
bool readWatcher(const std::string& ports, Watcher* watcher, std::string* error) {
    const std::string path = ports + "/" + PortsFolder::kPortCountFile;
    std::string reason;
    bool missing = false;
    const int file = Tessor::IO::openRegularFile(path, reason, &missing);
    if (file < 0 && !missing) {
        *error = printableText(path) + ": " + reason;
        return false;
    }
    if (file < 0) {
        return true;
    }
    watcher->running = ::flock(file, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    char text[16] = {};
    const ssize_t length = ::read(file, text, sizeof text - 1);
    ::close(file);
    watcher->ports = length > 0 ? std::max(0, std::atoi(text)) : 0;
    return true;
}

// How long an unplug waits for the tool to let go of the device: the tool
// looks at its ports between device commands, which a loaded machine slows.
constexpr auto kReleaseLimit = std::chrono::seconds(20);
constexpr auto kReleaseLook = std::chrono::milliseconds(20);
// A tool that read the entry just before it went may take the device after
// it went, and lets go at its next look at the folder, well within this.
constexpr auto kReleaseSettle = std::chrono::milliseconds(300);

// Waits until no tool holds the device whose flash file is open as
// `flash`: true once it has stayed free for the settle time, false when the
// limit passed first.
bool awaitRelease(int flash) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point limit = Clock::now() + kReleaseLimit;
    Clock::time_point freeSince = Clock::now();
    bool wasFree = false;
    for (;;) {
        const Clock::time_point now = Clock::now();
        const bool held = FlashStore::held(flash);
        if (held) {
            wasFree = false;
        } else if (!wasFree) {
            wasFree = true;
            freeSince = now;
        } else if (now - freeSince >= kReleaseSettle) {
            return true;
        }
        if (now >= limit) {
            return !held;
        }
        std::this_thread::sleep_for(kReleaseLook);
    }
}

// The port of the folder whose entry leads to `device`; -1 when none does.
int portHolding(const std::string& ports, const fs::path& device) {
    for (int port = 0; port < 64; ++port) {
        std::error_code ec;
        if (fs::equivalent(portEntry(ports, port), device, ec)) {
            return port;
        }
    }
    return -1;
}

// The port of the folder whose device has the drive text `drive`; -1 when none has.
int portWithDrive(const std::string& ports, const std::string& drive) {
    for (int port = 0; port < 64; ++port) {
        Tessor::taval::DeviceDescription description;
        std::string error;
        if (Tessor::taval::DeviceDescription::load(portEntry(ports, port), &description, &error) &&
            description.driveText == drive) {
            return port;
        }
    }
    return -1;
}

}  // namespace

int plugDevice(std::vector<std::string> args) {
    std::string error;
    if (!takeFolderArgument(&args, 0, &error) || !takeFolderArgument(&args, 2, &error)) {
        return fail(error + "; nothing plugged");
    }
    if (args.size() != 3) {
        return fail("plug needs a ports folder, a port number and a device folder");
    }
    const std::string& ports = args[0];
    const std::string& folder = args[2];
    const int port = portNumber(args[1]);
    if (port < 0) {
        return fail("'" + printableExcerpt(args[1]) + "' is not a port number 0..63");
    }
    std::error_code ec;
    if (!fs::is_directory(ports, ec)) {
        return fail(printableText(ports) + ": not a ports folder");
    }
    Watcher watcher;
    if (!readWatcher(ports, &watcher, &error)) {
        return fail(error + "; nothing plugged");
    }
    if (watcher.ports > 0 && port >= watcher.ports) {
        return fail("the tool on " + printableText(ports) + " has ports 0.." + std::to_string(watcher.ports - 1) +
                    "; nothing plugged");
    }
    std::shared_ptr<Tessor::taval::VirtualDevice> device = Tessor::taval::VirtualDevice::openForExport(folder, &error);
    if (!device) {
        return fail(error + "; nothing plugged");
    }
    const int holding = portHolding(ports, folder);
    if (holding >= 0) {
        return fail(printableText(folder) + " is plugged into port " + std::to_string(holding) + " already");
    }
    if (device->claimed()) {
        return fail(printableText(folder) + " is plugged into another running tool; nothing plugged");
    }
    // Two drives of one name: a copy meant for one would land on the other.
    const std::string& drive = device->description().driveText;
    const int sameDrive = portWithDrive(ports, drive);
    if (sameDrive >= 0) {
        return fail("the device in port " + std::to_string(sameDrive) + " has the drive text '" +
                    printableText(drive) + "' already; give this one its own (create --drive); nothing plugged");
    }
    const std::string entry = portEntry(ports, port);
    if (fs::symlink_status(entry, ec).type() != fs::file_type::not_found) {
        return fail(printableText(entry) + ": the port holds a device; unplug it first");
    }
    fs::create_directory_symlink(fs::absolute(folder), entry, ec);
    if (ec) {
        return fail(printableText(entry) + ": " + ec.message());
    }
    std::printf("plugged %s into %s\n", printableText(folder).c_str(), printableText(entry).c_str());
    return 0;
}

int unplugDevice(std::vector<std::string> args) {
    std::string error;
    if (!takeFolderArgument(&args, 0, &error)) {
        return fail(error + "; nothing unplugged");
    }
    if (args.size() != 2) {
        return fail("unplug needs a ports folder and a port number");
    }
    const int port = portNumber(args[1]);
    if (port < 0) {
        return fail("'" + printableExcerpt(args[1]) + "' is not a port number 0..63");
    }
    const std::string& ports = args[0];
    const std::string entry = portEntry(ports, port);
    Watcher watcher;
    if (!readWatcher(ports, &watcher, &error)) {
        return fail(error + "; nothing unplugged");
    }
    // The device the entry leads to, whose release by the tool is awaited.
    std::error_code ec;
    const fs::path folder = fs::canonical(entry, ec);
    if (!fs::remove(entry, ec) || ec) {
        return fail(printableText(entry) + ": no device plugged here");
    }
    // What follows an unplug (an export, a plug into another tool) needs the
    // device let go of; without a tool watching nobody holds it, and of a
    // device folder gone nothing is left to hand on. The tool holds the
    // flash file locked, whatever the rest of the device reads (a file cut,
    // a description made unreadable).
    if (watcher.running && !folder.empty()) {
        std::string reason;
        const int flash = Tessor::IO::openRegularFile((folder / Tessor::taval::FLASH_FILE).string(), reason);
        if (flash < 0) {
            return fail(printableText(entry) + " is unplugged, but whether the tool watching " + printableText(ports) +
                        " let go of " + printableText(folder.string()) + " cannot be told: " +
                        Tessor::taval::FLASH_FILE + ": " + reason);
        }
        const bool released = awaitRelease(flash);
        ::close(flash);
        if (!released) {
            return fail(printableText(entry) + " is unplugged, but the tool watching " + printableText(ports) +
                        " still holds " + printableText(folder.string()) + " after " +
                        std::to_string(std::chrono::seconds(kReleaseLimit).count()) + " s");
        }
    }
    std::printf("unplugged %s\n", printableText(entry).c_str());
    return 0;
}
