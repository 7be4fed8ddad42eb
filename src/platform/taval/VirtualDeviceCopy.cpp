// Copies host files into a simulated device's FAT volume: they are written
// into the device's logical disk as a FAT driver writes them (see
// VolumeCopy), and read back with mtools; a copy succeeds only when the
// volume then holds what was given.
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/taval/CopiedTree.h"
#include "platform/taval/CopySource.h"
#include "platform/taval/FatRoom.h"
#include "platform/taval/FatVolume.h"
#include "platform/taval/VirtualDevice.h"
#include "platform/taval/VolumeCopy.h"

#include "core/ByteOrder.h"
#include "core/PrintableText.h"

namespace Tessor::taval {

namespace {

constexpr int kPartitionEntry = 446;
// How long the copy tool may write nothing before it is taken for hung: a
// tool at work writes what it copies every moment, even on a loaded station.
constexpr std::chrono::seconds kStill(30);

bool isBootSector(const uint8_t* s) {
    return (s[0] == 0xEB || s[0] == 0xE9) && s[11] == 0x00 && s[12] == 0x02;
}

// Why a run of the copy tool that did not succeed left no copy; empty for
// one its caller stopped.
std::string whyRunFailed(ToolRuns::Outcome outcome, const std::string& errors) {
    switch (outcome) {
        case ToolRuns::Outcome::Succeeded:
        case ToolRuns::Outcome::Stopped:
            return {};
        case ToolRuns::Outcome::CannotStart:
            return "the copy tool cannot be started";
        case ToolRuns::Outcome::Hung:
            return "the copy tool wrote nothing for " + std::to_string(kStill.count()) + " s, and was ended";
        case ToolRuns::Outcome::Failed:
            break;
    }
    // Its last line's end is the tool's, not part of the text.
    const std::string said = errors.substr(0, errors.find_last_not_of(" \n") + 1);
    return said.empty() ? "the copy tool failed without saying why" : printableLine(said);
}

}  // namespace

bool VirtualDevice::readsBackAs(const CopySource& what, int64_t volumeByte, const ToolRuns::StopCheck& stop,
                                std::string* refusal) {
    // The disk is read where it lies now: a device folder moved since the
    // plug (a pull the ports folder has yet to see) is read where it went,
    // never the device put at its old path.
    const std::string disk = m_logical.path();
    const std::string folder = (std::filesystem::path(disk).parent_path() / READ_BACK_FOLDER).string();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!std::filesystem::create_directory(folder, ec)) {
        *refusal = "no folder to read the volume back into: " + ec.message();
        return false;
    }
    std::string errors;
    bool compared = false;
    const ToolRuns::Outcome read =
        m_tools.run({"mcopy", "-s", "-n", "-Q", "-i", disk + "@@" + std::to_string(volumeByte), "::/", folder + "/"},
                    kStill, stop, errors);
    if (read != ToolRuns::Outcome::Succeeded) {
        if (const std::string why = whyRunFailed(read, errors); !why.empty()) {
            *refusal = "the volume cannot be read back: " + why;
        }
    } else {
        const std::optional<std::string> difference = CopiedTree::firstDifference(what, folder, stop);
        compared = difference.has_value();
        *refusal = difference.value_or("");
    }
    // The copy tool opens the disk again as it goes, and it and the
    // comparison go by name: a device folder moved amid them was read, or
    // read back into, by a name that is no longer its own.
    const std::string now = m_logical.path();
    if (now != disk) {
        *refusal = "the device's folder was moved during the copy";
    }
    std::filesystem::remove_all(std::filesystem::path(now).parent_path() / READ_BACK_FOLDER, ec);
    return read == ToolRuns::Outcome::Succeeded && compared && refusal->empty();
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
        int64_t first = start;
        const std::string onUnit = "unit " + std::to_string(m_activeUnit);
        if (!isBootSector(sector)) {
            const uint8_t* entry = sector + kPartitionEntry;
            if (sector[510] != 0x55 || sector[511] != 0xAA || entry[4] == 0) {
                *refusal = onUnit + " holds no FAT volume";
                return false;
            }
            first += fieldAt<Le32>(entry + 8);
        }
        const CopySource what(source, stopped);
        if (what.stopped()) {
            return false;
        }
        if (!what.refusal().empty()) {
            *refusal = what.refusal();
            return false;
        }
        FatVolume volume(
            [&](int64_t at, int64_t count, uint8_t* out) { return m_logical.read(first + at, count, out); },
            [&](int64_t at, int64_t count, const uint8_t* data) {
                // No write once the device is pulled out (see detach).
                std::lock_guard<std::mutex> gate(m_copyWrites);
                return m_present && m_logical.write(first + at, count, data);
            });
        VolumeCopy copy(what, volume);
        std::string why;
        if (!volume.load(&why) || !copy.readRoot(&why)) {
            if (!why.empty()) {
                *refusal = onUnit + " holds no FAT volume: " + why;
            }
            return false;
        }
        *refusal = FatRoom::overflow(what, volume, copy.root(), m_activeUnit);
        if (!refusal->empty() || !copy.write(stopped, refusal)) {
            return false;
        }
        if (!readsBackAs(what, first * SECTOR_BYTES, stopped, refusal)) {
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
