/*
 * Carries out three usbsim commands on one device folder, each returning a process exit code and
 * reporting errors through fail. createDevice turns its options into a description file that
 * starts from variant 6716, refuses a folder that already holds a device or anything foreign, then
 * creates the folders, saves the description and opens a VirtualDevice on it. With --table or
 * --lun it first saves a copy without fault rules and timing, writes the configuration table, and
 * only then saves the full description; a failure once creation has begun removes what the command
 * made. printIniSection prints a device's geometry as an INI section, and exportDevice copies a
 * device's logical disk, flash and units into an output folder.
 */
#include "DeviceFolderCommands.h"

#include "DevicePresets.h"
#include "DeviceTable.h"
#include "FolderArguments.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "core/PrintableText.h"
#include "platform/taval/DescriptionFile.h"
#include "platform/taval/PortsFolder.h"
#include "platform/taval/DeviceDescription.h"
#include "platform/taval/VirtualDevice.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"

namespace {

using Tessor::taval::DescriptionFile;
using Tessor::taval::DeviceDescription;
using Tessor::taval::VirtualDevice;
using Tessor::printableExcerpt;
using Tessor::printableText;

// Prints the message after a "usbsim: " prefix on standard error and returns 1, so callers can
// return it directly as the exit code.
int fail(const std::string& message) {
    std::fprintf(stderr, "usbsim: %s\n", message.c_str());
    return 1;
}

// Where the table writer logs its errors, in the device's folder.
constexpr const char* kTableLog = "usbsim.log";

// Options with a value, and the description key each sets.
const std::map<std::string, std::string> kValueOptions = {
    {"--variant", "Device.Variant"},      {"--chips", "Device.Chips"},
    {"--answering", "Device.ChipsAnswering"}, {"--id", "Device.FlashId"},
    {"--blocks", "Device.BlocksPerChip"}, {"--pages", "Device.PagesPerBlock"},
    {"--sectors", "Device.SectorsPerPage"}, {"--logical", "Device.LogicalSectors"},
    {"--fill", "Device.LogicalFill"},
    {"--drive", "Device.Drive"},          {"--timing", "Device.Timing"},
    {"--seed", "Faults.Seed"},           {"--real-blocks", "Device.RealBlocksPerChip"},
    {"--real-pages", "Device.RealPagesPerBlock"}, {"--planes", "Device.MaxPlaneNum"},
    {"--interleaves", "Device.MaxIntlvNum"}, {"--firmware", "Device.Firmware"},
};
// Options without a value: each sets its key to "1".
const std::map<std::string, std::string> kFlagOptions = {
    {"--dual", "Device.DualChannel"},
    {"--strict", "Device.StrictProgram"},
};

// The files a device is kept in.
constexpr const char* kDeviceFiles[] = {Tessor::taval::DEVICE_FILE, Tessor::taval::FLASH_FILE,
                                        Tessor::taval::LOGICAL_FILE, Tessor::taval::PAGES_FILE};

// The description without fault rules and timing model, so that writing
// the table meets neither.
DescriptionFile plainOf(const DescriptionFile& file) {
    DescriptionFile plain;
    for (const auto& [key, value] : file.values()) {
        // rfind from position 0 can only match at the start, so this is a prefix test that leaves
        // out every Faults. key as well as Device.Timing.
        if (key.rfind("Faults.", 0) != 0 && key != "Device.Timing") {
            plain.set(key, value);
        }
    }
    return plain;
}

// The table writer reads a station configuration, which this tool makes
// empty: errors alone are logged (on standard error), the saved copy of the
// table goes into the device folder, and no ports folder of a running tool
// is watched.
bool writeTable(const std::string& folder, const std::vector<TableLun>& luns, std::string* error) {
    Tessor::schema::UsbConfiguration::instance("");
    // The log goes to kTableLog inside the device folder.
    Tessor::schema::UsbConfiguration::instance()->setLogFilename(folder + "/" + kTableLog);
    Tessor::schema::setLogLevel(Tessor::schema::LOG_ERR);
    ::unsetenv(Tessor::taval::PortsFolder::kEnvironment);
    return writeDeviceTable(folder, luns, error);
}

// The files of a device that `folder` lacks now: those a creation makes,
// and removes again when the device cannot be made whole. A file there
// before is left as it was.
std::vector<std::string> missingFiles(const std::string& folder) {
    std::vector<std::string> missing;
    // symlink_status does not follow links, so a dangling link with a device file's name counts as
    // present and is never removed on refusal.
    for (const char* file : kDeviceFiles) {
        std::error_code ec;
        if (std::filesystem::symlink_status(folder + "/" + file, ec).type() == std::filesystem::file_type::not_found) {
            missing.push_back(folder + "/" + file);
        }
    }
    return missing;
}

// The first entry of `folder` that is none of a device's own; empty when
// the folder holds nothing else, or is not there.
std::string foreignEntry(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing or unreadable folder sets ec, which ends the loop at once and yields an empty
    // name; an error while iterating ends it the same way.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Besides its files, what a plugged device's copies and its table's writer leave.
        bool own = name == Tessor::taval::READ_BACK_FOLDER || name == kTableLog;
        for (const char* file : kDeviceFiles) {
            own = own || name == file;
        }
        // A folder holding only the description file and usbsim.log yields an empty name; one that
        // also holds notes.txt yields "notes.txt".
        if (!own) {
            return name;
        }
    }
    return std::string();
}

// The outermost folder of the path to `folder` that does not exist yet;
// empty when `folder` exists.
std::filesystem::path outermostMissing(const std::string& folder) {
    std::error_code ec;
    std::filesystem::path missing;
    struct stat st {};
    // Walks up from the absolute, normalised path while lstat reports ENOENT, keeping the last
    // missing folder: for /a/b/c where only /a exists it records /a/b/c, then /a/b, stops at /a
    // and returns /a/b. has_relative_path ends the walk at the root, and lstat counts a dangling
    // link as existing.
    for (std::filesystem::path p = std::filesystem::absolute(folder, ec).lexically_normal();
         !ec && p.has_relative_path() && ::lstat(p.c_str(), &st) != 0 && errno == ENOENT; p = p.parent_path()) {
        missing = p;
    }
    return missing;
}

}  // namespace

int createDevice(std::vector<std::string> args) {
    std::string refused;
    if (!takeFolderArgument(&args, 0, &refused)) {
        return fail(refused);
    }
    if (args.empty()) {
        return fail("create needs a folder");
    }
    const std::string folder = args[0];
    DescriptionFile file;
    // Set before the options are read, so a --variant option or a preset comes after it.
    file.set("Device.Variant", "6716");
    bool table = false;
    std::vector<TableLun> luns;
    // A value option consumes the next argument through ++i; when it is the last argument, the i +
    // 1 < args.size() tests fail and it falls to the final error branch, so "--chips" at the end
    // is reported as a missing value.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string error;
        if (a == "--table") {
            table = true;
        } else if (a == "--lun" && i + 1 < args.size()) {
            TableLun lun;
            if (!parseTableLun(args[++i], &lun, &error)) {
                return fail(error);
            }
            luns.push_back(lun);
            // A --lun implies --table.
            table = true;
        } else if (a == "--preset" && i + 1 < args.size()) {
            const auto preset = devicePresets().find(args[++i]);
            if (preset == devicePresets().end()) {
                return fail("unknown preset '" + printableExcerpt(args[i]) + "'");
            }
            for (const auto& [key, value] : preset->second) {
                file.set(key, value);
            }
        } else if (kFlagOptions.count(a) != 0) {
            file.set(kFlagOptions.at(a), "1");
        } else if (kValueOptions.count(a) != 0 && i + 1 < args.size()) {
            file.set(kValueOptions.at(a), args[++i]);
        } else if (a == "--fault" && i + 1 < args.size()) {
            const std::string rule = args[++i];
            const size_t eq = rule.find('=');
            // eq == 0 rejects an empty key such as "=3"; an empty value, as in "seed=", is
            // accepted.
            if (eq == std::string::npos || eq == 0) {
                return fail("fault rule '" + printableExcerpt(rule) + "' is not KEY=VALUE");
            }
            // Stored under the Faults. prefix, which plainOf strips before a table is written.
            file.set("Faults." + rule.substr(0, eq), rule.substr(eq + 1));
        } else {
            return fail("unknown option or missing value: '" + printableExcerpt(a) + "'");
        }
    }
    namespace fs = std::filesystem;
    const std::string description = folder + "/" + Tessor::taval::DEVICE_FILE;
    std::error_code ec;
    // Anything at the description's path, even a dangling link, counts as an existing device.
    if (fs::symlink_status(description, ec).type() != fs::file_type::not_found) {
        return fail(printableText(description) + " exists already; a device is never overwritten");
    }
    if (const std::string other = foreignEntry(folder); !other.empty()) {
        return fail(printableText(folder) + " holds '" + printableExcerpt(other) +
                    "', which is no file of a device; a device is made in a folder of its own");
    }
    // Both are taken before anything is created, so refuse knows exactly what this command added.
    const fs::path made = outermostMissing(folder);
    const std::vector<std::string> files = missingFiles(folder);
    // A device refused leaves the folders it was to live in as they were.
    const auto refuse = [&](const std::string& message) {
        std::error_code removal;
        // When the folder already existed, only the device files that were missing before are
        // removed; otherwise the outermost folder this command created goes, with everything in
        // it.
        if (made.empty()) {
            for (const std::string& path : files) {
                fs::remove(path, removal);
            }
        } else {
            fs::remove_all(made, removal);
        }
        return fail(message);
    };
    // The error code is tested together with the first save below, so a folder that cannot be made
    // is reported before anything is written.
    fs::create_directories(folder, ec);
    std::string error;
    // With a table, the first save holds the plain description, so opening the device and writing
    // the table meet neither fault rules nor the timing model.
    if (ec || !(table ? plainOf(file) : file).save(description, &error)) {
        return refuse(ec ? printableText(folder) + ": " + ec.message() : error);
    }
    // A device that cannot be opened is refused, and what was made is removed.
    if (!VirtualDevice::open(folder, &error)) {
        return refuse(error);
    }
    if (table) {
        // The full description, with fault rules and timing, replaces the plain one only after the
        // table has been written.
        if (!writeTable(folder, luns, &error) || !file.save(description, &error)) {
            return refuse(error);
        }
        std::printf("created %s with a configuration table\n", printableText(folder).c_str());
        return 0;
    }
    std::printf("created %s\n", printableText(folder).c_str());
    return 0;
}

int printIniSection(std::vector<std::string> args) {
    std::string error;
    if (!takeFolderArgument(&args, 0, &error)) {
        return fail(error);
    }
    // Exactly one argument must remain: the device folder.
    if (args.size() != 1) {
        return fail("ini-section needs a device folder");
    }
    DeviceDescription description;
    if (!DeviceDescription::load(args[0], &description, &error)) {
        return fail(error);
    }
    const Tessor::taval::Geometry& g = description.geometry;
    // Keys not printed read as 0.
    // Triple-level-cell parts carry their real counts; the tool rounds them up.
    std::printf("[%s]\n", description.flashIdString().c_str());
    // A triple-level part with 2 chips of 1024 nominal blocks gets a name of the form
    // "(TLC)SIM-<variant>-2x1024".
    std::printf("PartNumber=%sSIM-%s-%dx%d\n", g.isTlc() ? "(TLC)" : "", description.variant->id.name, g.chips,
                g.blocksPerChip);
    // DualDie is 1 when at least two chips answer.
    std::printf("DualDie=%d\n", description.chipsAnswering >= 2 ? 1 : 0);
    // The real counts replace the nominal ones whenever they are non-zero.
    std::printf("BlockPerChip=%d\n", g.realBlocksPerChip != 0 ? g.realBlocksPerChip : g.blocksPerChip);
    std::printf("PagePerBlock=%d\n", g.realPagesPerBlock != 0 ? g.realPagesPerBlock : g.pagesPerBlock);
    std::printf("SectorPerPage=%d\n", g.sectorsPerPage);
    std::printf("maxPlaneNum=%d\n", description.maxPlaneNum);
    std::printf("maxIntlvNum=%d\n", description.maxIntlvNum);
    return 0;
}

int exportDevice(std::vector<std::string> args) {
    std::string error;
    // Both the device folder and the output folder go through the same argument handling.
    if (!takeFolderArgument(&args, 0, &error) || !takeFolderArgument(&args, 1, &error)) {
        return fail(error);
    }
    // --force is accepted only as the third and last argument; any other extra argument is refused
    // below.
    const bool force = args.size() == 3 && args[2] == "--force";
    if (args.size() != 2 && !force) {
        return fail("export needs a device folder and an output folder (and --force to copy a plugged device)");
    }
    std::shared_ptr<VirtualDevice> device = VirtualDevice::openForExport(args[0], &error);
    if (!device) {
        return fail(error);
    }
    // A claimed device is plugged into a running tool; copying it then needs --force.
    if (device->claimed() && !force) {
        return fail(printableText(args[0]) + " is plugged into a running tool; pull it out first (or export --force)");
    }
    std::error_code ec;
    std::filesystem::create_directories(args[1], ec);
    const std::string logical = args[1] + "/logical.img";
    const std::string flash = args[1] + "/flash.raw";
    std::vector<VirtualDevice::UnitCopy> units;
    // The copies run in the order logical disk, flash, units and stop at the first failure,
    // leaving earlier copies in the output folder; an output folder that could not be created is
    // reported first.
    if (ec || !device->exportLogical(logical, &error) || !device->exportFlash(flash, &error) ||
        !device->exportUnits(args[1], &units, &error)) {
        return fail(ec ? printableText(args[1]) + ": " + ec.message() : error);
    }
    // Prints each written path on its own line: logical.img, flash.raw, then one line per unit.
    std::printf("%s\n%s\n", printableText(logical).c_str(), printableText(flash).c_str());
    for (const VirtualDevice::UnitCopy& unit : units) {
        std::printf("%s\n", printableText(unit.path).c_str());
    }
    return 0;
}
