/*
 * Simulates one USB flash device whose state lives in files in a folder: a description, the raw
 * flash, a logical image and per-page states. open loads all of them and finds the boot
 * configuration table in flash, while openForExport only checks the files without writing. Each
 * device command runs its work inside perform with an operation kind and arguments, and faults
 * named in the description can flip a sent byte or fail a step. The RAM table and code pieces sent
 * by commands live in m_ram. Removal goes through detach, which stops tool runs and copy writes
 * before saving page states and letting the flash go. Readers take m_mutex and get copies.
 */
#include "platform/taval/VirtualDevice.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Megabyte.h"
#include "core/PrintableText.h"
#include "platform/taval/ConfigTableSector.h"
#include "platform/taval/SizedFile.h"
#include "platform/orrin/PlatformLog.h"

namespace Tessor::taval {

namespace {
// The flash id answer is filled with 0xFF over these 16 bytes, though only 8 are reported.
constexpr int kIdAnswerBytes = 16;
}  // namespace

// Opens the files writable, clears the read-back folder, opens the page states, then finds the
// boot table. It returns null when a file cannot be opened.
std::shared_ptr<VirtualDevice> VirtualDevice::open(const std::string& folder, std::string* error) {
    std::shared_ptr<VirtualDevice> device = openFiles(folder, true, error);
    if (!device) {
        return nullptr;
    }
    const DeviceDescription& s = device->m_description;
    std::error_code ec;
    // Failing to clear the folder is only logged; opening goes on.
    std::filesystem::remove_all(folder + "/" + READ_BACK_FOLDER, ec);
    if (ec) {
        PLATFORM_LOG(4, "cannot clear %s/%s: %s", printableText(folder).c_str(), READ_BACK_FOLDER, ec.message().c_str());
    }
    if (!device->m_pages.open(folder + "/" + PAGES_FILE, s.geometry.totalPages(), s.geometry.sectorsPerPage,
                              device->m_flash, error)) {
        return nullptr;
    }
    // A sector below 0 means no table was found; readVersion and the log below depend on that.
    device->m_boot = findConfigTable(device->m_flash, s);
    device->m_bootAddressing = GroupedAddressing(*s.variant, device->m_boot.table, s.geometry);
    PLATFORM_LOG(7, "device %s (%s) booted %s", printableText(folder).c_str(), s.variant->id.name,
          device->m_boot.sector < 0 ? "without a table" : "from its table");
    return device;
}

// Opens the files read-only, and checks the page-state file only when it already exists.
std::shared_ptr<VirtualDevice> VirtualDevice::openForExport(const std::string& folder, std::string* error) {
    std::shared_ptr<VirtualDevice> device = openFiles(folder, false, error);
    if (!device) {
        return nullptr;
    }
    // The page states are made at plug-in when missing; one of another size would be refused only then, out of
    // sight of whoever checked the device before plugging it.
    const std::string pages = folder + "/" + PAGES_FILE;
    std::error_code ec;
    SizedFile file;
    // An error from exists counts as a missing file, so the check is skipped.
    if (std::filesystem::exists(pages, ec) && !file.open(pages, device->m_description.geometry.totalPages(), false, error)) {
        return nullptr;
    }
    return device;
}

VirtualDevice::~VirtualDevice() {
    // One pulled out saved them as it left (see detach): saved again, they
    // could undo what the station that took it next wrote.
    if (m_present) {
        savePagesLeaving();
    }
}

// The description is loaded first because its geometry and logical size fix the sizes of the flash
// and logical files. If either file fails, null is returned.
std::shared_ptr<VirtualDevice> VirtualDevice::openFiles(const std::string& folder, bool writable, std::string* error) {
    DeviceDescription description;
    if (!DeviceDescription::load(folder, &description, error)) {
        return nullptr;
    }
    std::shared_ptr<VirtualDevice> device(new VirtualDevice(std::move(description)));
    const DeviceDescription& s = device->m_description;
    if (!device->m_flash.open(folder + "/" + FLASH_FILE, s.geometry.totalSectors(), writable, error) ||
        !device->m_logical.open(folder + "/" + LOGICAL_FILE, s.logicalSectors, writable, s.logicalFill, error)) {
        return nullptr;
    }
    return device;
}

// Copies tableLength bytes from sent. A fault may flip one byte (0x5A becomes 0xA5). A table
// failing the check is refused before anything is dropped, so RAM keeps its previous table.
bool VirtualDevice::writeTableToRam(const uint8_t* sent) {
    return perform(OpKind::TableToRam, 0, 0, 0, [&] {
        std::vector<uint8_t> table(sent, sent + m_description.variant->tableLength);
        if (const int changed = m_description.faults.tableToRamChangedByte(); changed >= 0) {
            table[size_t(changed)] ^= 0xFF;
        }
        if (!isValidTable(table.data())) {
            PLATFORM_LOG(3, "table for RAM has no signature or a wrong checksum");
            return false;
        }
        dropUnflushed();
        m_ram.setTable(*m_description.variant, table.data());
        // The flash info is derived again from the table just stored.
        m_ramInfo = RamFlashInfo::read(*m_description.variant, m_ram.table());
        return true;
    });
}

// Accepts chips 0 to 3 and kinds 0 or 2. Chips at or past chipsAnswering answer all 0xFF. Kind 2
// packs the four id bytes; kind 0 spreads them into pairs, so AA BB CC DD on a single channel
// gives AA FF BB FF CC FF DD FF. The length is 8 either way.
bool VirtualDevice::readFlashId(int chip, int kind, uint8_t* out, int* length) {
    return perform(OpKind::FlashId, chip, kind, 0, [&] {
        if (chip < 0 || chip > 3 || (kind != 0 && kind != 2)) {
            PLATFORM_LOG(3, "flash id of chip %d kind %d cannot be read", chip, kind);
            return false;
        }
        std::memset(out, 0xFF, kIdAnswerBytes);
        if (chip < m_description.chipsAnswering) {
            for (int i = 0; i < 4; ++i) {
                const uint8_t b = m_description.idBytes[size_t(i)];
                if (kind == 2) {
                    out[i] = b;
                } else {
                    out[2 * i] = b;
                    out[2 * i + 1] = m_description.dualChannel ? b : 0xFF;
                }
            }
        }
        *length = 8;
        m_timing.charge(0, 0, 0, *length);
        return true;
    });
}

// Refuses a null piece, an empty one or one over a megabyte. The code fault flips a byte only when
// its index lies inside the piece.
bool VirtualDevice::downloadCode(uint8_t mode, const uint8_t* code, int length) {
    return perform(OpKind::CodeDownload, mode, length, 0, [&] {
        if (code == nullptr || length <= 0 || length > BYTES_PER_MB) {
            PLATFORM_LOG(3, "code piece of %d bytes refused", length);
            return false;
        }
        std::vector<uint8_t> piece(code, code + length);
        if (const int changed = m_description.faults.codeChangedByte(); changed >= 0 && changed < length) {
            piece[size_t(changed)] ^= 0xFF;
        }
        m_timing.charge(0, 0, 0, length);
        dropUnflushed();
        // Unflushed data is dropped even when addCode then refuses the piece.
        return m_ram.addCode(*m_description.variant, mode, piece.data(), length);
    });
}

bool VirtualDevice::protect(int unit, int setting) {
    return perform(OpKind::Protect, unit, setting, 0, [&] {
        // Only units 0 to 3 index m_protect; others fail without a log.
        if (unit < 0 || unit > 3) {
            return false;
        }
        m_protect[unit] = setting;
        return true;
    });
}

bool VirtualDevice::switchPartition(int unit) {
    return perform(OpKind::Switch, unit, 0, 0, [&] {
        // A unit is served only when its slot in the served table has a nonzero capacity.
        if (unit < 0 || unit >= RamLunTable::kSlots || servedUnits().slot[unit].capacity == 0) {
            PLATFORM_LOG(3, "%s serves no unit %d", m_description.driveText.c_str(), unit);
            return false;
        }
        m_activeUnit = unit;
        return true;
    });
}

bool VirtualDevice::readVersion(uint8_t* out, int* length) {
    return perform(OpKind::ReadVersion, 0, 0, 0, [&] {
        const Variant& v = *m_description.variant;
        // An untabled 6605 answers with its ROM's ".?0p".
        const char* digits = m_boot.sector < 0 && v.id.chipSet == 7 ? "..0p" : v.digits;
        // A firmware text in the description overrides both choices.
        if (!m_description.firmware.empty()) {
            digits = m_description.firmware.c_str();
        }
        if (m_boot.sector >= 0) {
            // The answer is the boot table, or 0xFF when untabled, with the four digit bytes
            // written over offsets 4 to 7.
            std::memcpy(out, m_boot.table.data(), size_t(v.tableLength));
        } else {
            std::memset(out, 0xFF, size_t(v.tableLength));
        }
        std::memcpy(out + 4, digits, 4);
        *length = v.tableLength;
        m_timing.charge(1, 0, 0, *length);
        return true;
    });
}

bool VirtualDevice::reset(int mode) {
    return perform(OpKind::Reset, mode, 0, 0, [this] {
        dropUnflushed();
        return true;
    });
}

// Two logged steps: the command, then the outcome, which the EjectOutcome fault decides under
// m_mutex. It returns true whenever the command was accepted; *ejected tells whether it took.
bool VirtualDevice::eject(bool* ejected) {
    const bool accepted = perform(OpKind::EjectCommand, 0, 0, 0, [] { return true; });
    if (!accepted) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    *ejected = !m_description.faults.failsCall(OpKind::EjectOutcome);
    m_log.add(OpKind::EjectOutcome, 0, 0, 0, *ejected);
    m_ejected = *ejected;
    return true;
}

bool VirtualDevice::volume(int operation) {
    return perform(OpKind::Volume, operation, 0, 0, [&] {
        // Operations 0 and 2 add a lock, 1 removes one but never below 0, and 3 and 4 pass
        // unchanged; so 0, 0, 1 leaves one lock. Any other operation fails.
        if (operation == 0 || operation == 2) {
            ++m_locks;
        } else if (operation == 1) {
            m_locks = std::max(0, m_locks - 1);
        }
        return operation >= 0 && operation <= 4;
    });
}

// Clears the RAM state; page states are saved only while present, since detach saved them
// otherwise.
void VirtualDevice::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ram.clear();
    m_ramInfo = RamFlashInfo{};
    if (m_present) {
        savePagesLeaving();
    }
}

bool VirtualDevice::claim() { return m_flash.hold(); }

// Order matters: mark absent, interrupt timing, kill any tool run and refuse later ones, wait out
// a copy write, save page states, and only then let the flash go.
void VirtualDevice::detach() {
    m_present = false;
    m_timing.interrupt();
    m_tools.end();
    {
        // A copy's write under way ends first; none follows (see copyIn).
        const std::lock_guard<std::mutex> writeDone(m_copyWrites);
    }
    // Saved before another station may take the device; an operation in
    // flight saves them itself as it ends.
    if (std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock); lock.owns_lock()) {
        // When a command holds m_mutex, the lock is not taken here and that command saves the
        // states as it ends.
        savePagesLeaving();
    }
    m_flash.letGo();
}

bool VirtualDevice::endCommand() {
    m_flash.endCommand();
    m_logical.endCommand();
    // All three files end the command, but only the page states' result is returned.
    return m_pages.endCommand();
}

void VirtualDevice::savePagesLeaving() {
    // A failed save is only logged.
    if (!m_pages.save()) {
        PLATFORM_LOG(3, "%s is let go of without the page states it changed last", m_description.driveText.c_str());
    }
}

// Reading and clearing under the lock reports each request once; the error and cancel variants
// give the fault's code, or -1 when none is pending.
bool VirtualDevice::takeRemovalRequest() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_removalRequested, false);
}

int VirtualDevice::takeErrorRequest() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_errorRequested, false) ? m_description.faults.errorCode() : -1;
}

int VirtualDevice::takeCancelRequest() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_cancelRequested, false) ? m_description.faults.cancelCode() : -1;
}

// Each reader below takes m_mutex and returns its value by value.
PageState VirtualDevice::pageState(int64_t page) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pages.state(page);
}

int VirtualDevice::pagePrograms(int64_t page) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pages.programs(page);
}

std::vector<OpRecord> VirtualDevice::opLog() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log.entries();
}

std::vector<uint8_t> VirtualDevice::ramTable() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ram.table();
}

RamLunTable VirtualDevice::ramUnits() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ram.units();
}

std::vector<CodePiece> VirtualDevice::ramCode() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ram.code();
}

std::vector<int> VirtualDevice::firmwareModes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ram.firmwareModes();
}

int VirtualDevice::lockCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_locks;
}

}  // namespace Tessor::taval
