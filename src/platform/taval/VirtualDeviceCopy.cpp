// Copies host files into a simulated device's FAT volume with mtools, which
// reads and writes the device's logical disk file at the volume's offset; a
// copy succeeds only when the volume then holds what was given.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/taval/CopiedTree.h"
#include "platform/taval/CopySource.h"
#include "platform/taval/FatRoom.h"
#include "platform/taval/VirtualDevice.h"

#include "core/ByteOrder.h"
#include "core/PrintableText.h"

namespace Tessor::taval {

namespace {

constexpr int kPartitionEntry = 446;

bool isBootSector(const uint8_t* s) {
    return (s[0] == 0xEB || s[0] == 0xE9) && s[11] == 0x00 && s[12] == 0x02;
}

// The time a run of the copy tool is given for what it copies: generous, as
// many ports may copy at once on a loaded station, but finite.
std::chrono::milliseconds copyLimit(const CopySource& what) {
    constexpr uint64_t kBytesASecond = 2 << 20;
    constexpr uint64_t kMillisAnEntry = 20;
    return std::chrono::seconds(30) + std::chrono::seconds(what.bytes() / kBytesASecond) +
           std::chrono::milliseconds(what.entries() * kMillisAnEntry);
}

// Why a run of the copy tool that did not succeed left no copy; empty for
// one its caller stopped.
std::string whyRunFailed(ToolRuns::Outcome outcome, const std::string& errors, const CopySource& what) {
    switch (outcome) {
        case ToolRuns::Outcome::Succeeded:
        case ToolRuns::Outcome::Stopped:
            return {};
        case ToolRuns::Outcome::CannotStart:
            return "the copy tool cannot be started";
        case ToolRuns::Outcome::TimedOut: {
            const auto limit = std::chrono::duration_cast<std::chrono::seconds>(copyLimit(what));
            return "the copy tool did not end within the " + std::to_string(limit.count()) + " s given to copy " +
                   std::to_string(what.bytes()) + " bytes in " + std::to_string(what.entries()) +
                   " entries, and was ended";
        }
        case ToolRuns::Outcome::Failed:
            break;
    }
    // Its last line's end is the tool's, not part of the text.
    const std::string said = errors.substr(0, errors.find_last_not_of(" \n") + 1);
    return said.empty() ? "the copy tool failed without saying why" : printableLine(said);
}

}  // namespace

bool VirtualDevice::readsBackAs(const std::string& source, const std::string& image, const CopySource& what,
                                const ToolRuns::StopCheck& stop, std::string* refusal) {
    const std::string folder = m_description.folder + "/" + READ_BACK_FOLDER;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!std::filesystem::create_directory(folder, ec)) {
        *refusal = "no folder to read the volume back into: " + ec.message();
        return false;
    }
    std::string errors;
    const ToolRuns::Outcome read =
        m_tools.run({"mcopy", "-s", "-n", "-Q", "-i", image, "::/", folder + "/"}, copyLimit(what), stop, errors);
    if (read != ToolRuns::Outcome::Succeeded) {
        if (const std::string why = whyRunFailed(read, errors, what); !why.empty()) {
            *refusal = "the volume cannot be read back: " + why;
        }
    } else if (const std::string entry = CopiedTree::firstDifference(source, folder); !entry.empty()) {
        *refusal = printableLine(entry) + ": this volume cannot store it as given: it reads back otherwise";
    }
    std::filesystem::remove_all(folder, ec);
    return read == ToolRuns::Outcome::Succeeded && refusal->empty();
}

RamLunTable VirtualDevice::servedUnits() const {
    if (!m_ram.table().empty()) {
        return m_ram.units();
    }
    if (m_boot.sector >= 0) {
        return RamLunTable::read(*m_description.variant, m_boot.table);
    }
    // Without a table the controller shows its whole logical disk as one unit.
    RamLunTable whole;
    whole.slot[0].capacity = uint32_t(m_logical.sectors());
    return whole;
}

bool VirtualDevice::copyIn(const std::string& source, const ToolRuns::StopCheck& stop, std::string* refusal) {
    refusal->clear();
    // A device pulled out ends the run at once (detach); one stopped by its
    // caller is asked to end.
    const ToolRuns::StopCheck stopped = [&] { return !m_present || (stop && stop()); };
    const bool copied = perform(OpKind::Copy, m_activeUnit, 0, 0, [&] {
        if (!servesDisk(OpKind::Copy)) {
            return false;
        }
        const RamLun unit = servedUnits().slot[m_activeUnit];
        const int64_t start = unit.capacity > 0 ? unit.start : 0;
        uint8_t sector[SECTOR_BYTES];
        if (!m_logical.read(start, 1, sector)) {
            return false;
        }
        int64_t volume = start;
        if (!isBootSector(sector)) {
            const uint8_t* entry = sector + kPartitionEntry;
            if (sector[510] != 0x55 || sector[511] != 0xAA || entry[4] == 0) {
                *refusal = "unit " + std::to_string(m_activeUnit) + " holds no FAT volume";
                return false;
            }
            volume += fieldAt<Le32>(entry + 8);
            if (!m_logical.read(volume, 1, sector)) {
                return false;
            }
        }
        // What the root held before the copy, for the entries it has left.
        const FatRoom room(sector);
        std::vector<uint8_t> root(size_t(room.rootSectors()) * SECTOR_BYTES);
        if (!root.empty() && !m_logical.read(volume + room.rootStart(), room.rootSectors(), root.data())) {
            return false;
        }
        std::error_code ec;
        const std::string image = m_logical.path() + "@@" + std::to_string(volume * SECTOR_BYTES);
        std::vector<std::string> args = {"mcopy", "-s", "-o", "-Q", "-i", image};
        const size_t fixed = args.size();
        if (std::filesystem::is_directory(source, ec)) {
            for (const auto& e : std::filesystem::directory_iterator(source, ec)) {
                args.push_back(e.path().string());
            }
            std::sort(args.begin() + long(fixed), args.end());
        } else if (std::filesystem::is_regular_file(source, ec)) {
            args.push_back(source);
        } else {
            *refusal = "nothing to copy at " + source;
            return false;
        }
        const CopySource what(source);
        if (!what.refusal().empty()) {
            *refusal = what.refusal();
            return false;
        }
        if (args.size() == fixed) {
            return true;
        }
        args.emplace_back("::/");
        std::string errors;
        const ToolRuns::Outcome run = m_tools.run(args, copyLimit(what), stopped, errors);
        if (run == ToolRuns::Outcome::Failed) {
            *refusal = room.overflow(source, root.data(), m_activeUnit);
            if (refusal->empty()) {
                *refusal = "the volume of unit " + std::to_string(m_activeUnit) + " refuses it: " +
                           whyRunFailed(run, errors, what);
            }
            return false;
        }
        if (run != ToolRuns::Outcome::Succeeded) {
            *refusal = whyRunFailed(run, errors, what);
            return false;
        }
        if (!readsBackAs(source, image, what, stopped, refusal)) {
            return false;
        }
        m_timing.charge(0, 0, 0, int64_t(what.bytes()));
        return true;
    });
    if (!copied && !m_present) {
        // Whatever else went wrong, the device is gone.
        *refusal = PULLED_DURING_COPY;
    }
    return copied;
}

}  // namespace Tessor::taval
