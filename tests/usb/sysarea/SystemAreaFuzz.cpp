// The system area of a produced device read as a user or login run's plug
// reads it, with the input's bytes laid over what the device answers: over
// the table of its version block, and over any sector the reader asked for
// when the device read whole (the copies' tables, code pages, flag tables,
// page bitmaps and build information, the index records and the index
// tables). A device of each kind is produced once per process by a factory
// run on the simulated library, then read through the library, each read
// asked of it once. The reader must take the device when no byte it was given
// changed, and otherwise name what it refuses, if anything, in one
// printable line.
//
// The input: a kind, a byte of choices (bit 0: a login run, else a user
// run; bit 1: each table sector changed sealed again, so the change reaches
// past the table's checksum), then patches to its end, each a site (2
// bytes, low first: 0 the version block, then the sectors read when the
// device read whole, in the order first read), an offset in it (2 bytes),
// a length (1 byte) and that many bytes.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ByteOrder.h"
#include "core/Sector.h"
#include "platform/taval/Hub.h"
#include "platform/taval/Port.h"
#include "schema/ui/LowFormatRoad.h"
#include "support/FuzzDevice.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/sysarea/SystemArea.h"
#include "usb/task/init/CfgTableAccess.h"

namespace {

using namespace Tessor;
using engine_test::Keys;

struct Kind {
    const char* chipSet;
    int copies;
    int priority;  // 1: one plane; 0: block mode where the scan finds it fits
    Keys flash;
};

// Every way the reader finds its copies: step pages alone or index records,
// an external-code index (6605), a page bitmap, block mode over two planes,
// two chips, one to three copies. The flash is as small as each allows: a
// plug reads every step page of the flash.
const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = [] {
        const Keys small = {};  // the engine tests' part: 64 blocks of 16 pages
        const Keys planes = {{"Device.FlashId", engine_test::G1_FLASH_ID},
                             {"Device.BlocksPerChip", "256"},
                             {"Device.PagesPerBlock", "64"}};
        Keys twoChips = engine_test::ONE_GBIT_FLASH;
        twoChips.insert({"Device.Chips", "2"});
        return std::vector<Kind>{{"6716", 2, 1, small},
                                 {"6716V31", 2, 0, planes},
                                 {"6716V32", 3, 1, small},
                                 {"6726", 2, 0, twoChips},
                                 {"6605", 1, 1, small}};
    }();
    return all;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Of each partition the devices are built with.
constexpr unsigned kPartitionSectors = 512;

// A device of `kind` as a factory run builds it; its folder.
std::string produce(const Kind& kind)
{
    const std::string folder = engine_test::makeDevice(std::string("Fuzz") + kind.chipSet, kind.chipSet, kind.flash);
    std::string state = "not started";
    {
        const engine_test::LowFormatStation station(kind.chipSet, kind.copies);
        engine_test::Engine factory(1, schema::FUNCTION_FACTORY);
        std::string error;
        if (factory.ui().waitLayerReady() && factory.hub().plug(0, folder, &error) == 0 &&
            factory.waitState(0, "StateWait")) {
            Sptr<schema::ConfigInfo> settings(new schema::ConfigInfo(factory.ui().getConfigInfo()));
            settings->getScanConfig()->setScanPriority(kind.priority);
            for (int i = 0; i < settings->getPartCount(); ++i) {
                settings->getPartInfo(i)->setCapacity(kPartitionSectors);
            }
            factory.start(0, settings);
            state = factory.waitRunEnded(0);
            (void)factory.hub().unplug(0);  // the state is what counts
        } else {
            state += ": " + error + factory.stateOf(0);
        }
        state += " " + factory.ui().lastCause(0);
    }
    if (state.rfind("StateBuildOk", 0) != 0) {
        fail(std::string("the ") + kind.chipSet + " device was not built: " + state);
    }
    return folder;
}

// Bytes laid over what the device answers.
struct Patch {
    size_t site;
    size_t offset;
    std::vector<uint8_t> bytes;
};

// A library of a port per kind, each kind's device plugged in once
// produced, whose flash reads and version block come with the patches
// laid over them.
class Devices {
public:
    static Devices& instance()
    {
        // Never destroyed: libFuzzer may end the process in any input.
        static Devices* const devices = [] {
            const std::filesystem::path back = std::filesystem::current_path();  // where libFuzzer leaves what it finds
            (void)engine_test::EngineEnvironment::instance();  // the station that produces the devices
            std::filesystem::current_path(back);
            fuzz_support::logToOwnFile();
            return new Devices();
        }();
        return *devices;
    }

    // The record of the device of kind `k`, produced and plugged at its
    // first use; then its sites are noted as the reader first asks for them.
    _USB_DEVICE_T* record(size_t k, bool& first)
    {
        first = m_records[k].load() == nullptr;
        if (first) {
            const std::string folder = produce(kinds()[k]);
            std::string error;
            taval::Hub* hub = taval::Hub::of(&m_mgr);
            if (hub->plug(static_cast<int>(k), folder, &error) != 0) {
                fail(folder + " cannot be plugged: " + error);
            }
            hub->waitEventsDelivered();
            _USB_DEVICE_T* record = m_records[k].load();
            if (record == nullptr) {
                fail(folder + " was not reported plugged");
            }
            m_library = *record->operations;
            m_operations = m_library;
            m_operations.readFlashSectors = &Devices::readFlashSectors;
            m_operations.readVersionInfo = &Devices::readVersionInfo;
            record->operations = &m_operations;
        }
        return m_records[k].load();
    }

    // The next reads are of kind `k`, with `patches` laid over its sites.
    void answer(size_t k, std::vector<Patch> patches, bool seal)
    {
        m_kind = k;
        m_patches = std::move(patches);
        m_patched.clear();
        for (const Patch& p : m_patches) {
            if (p.site > 0) {
                m_patched.emplace(m_sites[k][p.site - 1], p.site);
            }
        }
        m_seal = seal;
        m_changed = false;
    }

    // The sites of kind `k`: the version block, then the sectors noted.
    size_t sites(size_t k) const { return 1 + m_sites[k].size(); }
    void noteSites(bool note) { m_noting = note; }
    // Whether a patch changed a byte the reader was given since `answer`.
    bool changed() const { return m_changed; }

private:
    using Sector = std::pair<int, int>;  // chip, sector as asked for
    using Read = std::tuple<size_t, int, int, int>;  // kind, chip, sector, count
    struct Answer {
        bool read = false;
        std::vector<uint8_t> bytes;
    };
    // The answers kept, at most.
    static constexpr size_t kMostAnswerBytes = size_t(128) << 20;

    Devices() : m_records(kinds().size()), m_sites(kinds().size())
    {
        m_init.deviceCount = static_cast<int>(kinds().size());
        m_init.callback = &Devices::takePlugIn;
        m_init.context = &m_records;
        if (initDevices(&m_mgr, &m_init) != 0) {
            fail("the device library does not start");
        }
    }

    static int takePlugIn(DEVICE_INIT_T* init, DEVICE_EVENT_T* event)
    {
        if (event->kind == HW_EVT_PLUG_IN) {
            auto& records = *static_cast<std::vector<std::atomic<_USB_DEVICE_T*>>*>(init->context);
            records[static_cast<size_t>(taval::Port::of(event->device)->index())].store(event->device);
        }
        shared_free(event);
        return 0;
    }

    // Lays the patches of `site` over its `count` bytes at `out`.
    void lay(size_t site, uint8_t* out, size_t count, bool seal)
    {
        bool laid = false;
        for (const Patch& p : m_patches) {
            for (size_t i = 0; p.site == site && i < p.bytes.size() && p.offset + i < count; ++i) {
                laid = laid || out[p.offset + i] != p.bytes[i];
                out[p.offset + i] = p.bytes[i];
            }
        }
        if (laid && seal && fieldAt<Le32>(out) == usb::CfgTable::kSignature) {
            usb::CfgTable::seal(out);
        }
        m_changed = m_changed || laid;
    }

    // The device's answer to a read, asked of it once: what it holds does not
    // change, and a plug reads the step pages of the whole flash.
    const Answer& answerOf(_USB_DEVICE_T* record, int chip, int sector, int count)
    {
        const Read read{m_kind, chip, sector, count};
        auto it = m_answers.find(read);
        if (it == m_answers.end()) {
            if (m_answerBytes > kMostAnswerBytes) {
                m_answers.clear();
                m_answerBytes = 0;
            }
            Answer answer;
            if (m_library.readFlashSectors(record, chip, sector, count) != 0) {
                answer.bytes.assign(record->dataBuffer, record->dataBuffer + record->dataLength);
                answer.read = true;
            }
            m_answerBytes += answer.bytes.size();
            it = m_answers.emplace(read, std::move(answer)).first;
        }
        return it->second;
    }

    static int readFlashSectors(_USB_DEVICE_T* record, int chip, int sector, int count)
    {
        Devices& self = instance();
        const Answer& answer = self.answerOf(record, chip, sector, count);
        if (!answer.read) {
            return 0;
        }
        std::copy(answer.bytes.begin(), answer.bytes.end(), record->dataBuffer);
        record->dataLength = static_cast<int>(answer.bytes.size());
        std::vector<Sector>& sites = self.m_sites[self.m_kind];
        for (int i = 0; i < count; ++i) {
            const Sector at{chip, sector + i};
            if (self.m_noting && std::find(sites.begin(), sites.end(), at) == sites.end()) {
                sites.push_back(at);
            }
            const auto patched = self.m_patched.find(at);
            if (patched != self.m_patched.end()) {
                self.lay(patched->second, record->dataBuffer + size_t(i) * SECTOR_BYTES, SECTOR_BYTES, self.m_seal);
            }
        }
        return 1;
    }

    static int readVersionInfo(_USB_DEVICE_T* record)
    {
        Devices& self = instance();
        if (self.m_library.readVersionInfo(record) == 0) {
            return 0;
        }
        self.lay(0, record->dataBuffer, size_t(record->dataLength), false);
        return 1;
    }

    DEVICE_MGR_T m_mgr{};
    DEVICE_INIT_T m_init{};
    std::vector<std::atomic<_USB_DEVICE_T*>> m_records;
    DEV_OPERATIONS_T m_library{};
    DEV_OPERATIONS_T m_operations{};
    // The sectors noted of each kind, a site each.
    std::vector<std::vector<Sector>> m_sites;
    // The sectors the patches lie over, with their sites.
    std::map<Sector, size_t> m_patched;
    std::map<Read, Answer> m_answers;
    size_t m_answerBytes = 0;
    size_t m_kind = 0;
    std::vector<Patch> m_patches;
    bool m_seal = false;
    bool m_changed = false;
    bool m_noting = false;
};

// What a plug reads of the device `record` is as the run `function` does:
// the version block, its table adopted, then the system area; its fault,
// none when the plug refuses the device before (another controller, no
// table, a table that cannot be read).
std::optional<std::string> plugRead(_USB_DEVICE_T* record, const Kind& kind, schema::_FUNCTION_T function)
{
    schema::UsbConfiguration* config = schema::UsbConfiguration::instance();
    config->setChipSet(kind.chipSet);
    config->setCurrentFunction(function);
    const fuzz_support::SlotInUse slot(record);
    schema::UsbDevice& device = slot.device();
    const unsigned char* block = device.readVersionInfo();
    const usb::ChipSetCapabilities* firmware =
        block != nullptr ? usb::ChipSetCapabilities::ofFirmware(device.getVersion()->getVersionNumber()) : nullptr;
    if (firmware == nullptr || static_cast<int>(firmware->variant) != config->getChipSet() ||
        !device.getVersion()->checkCfgTable() || !fuzz_support::boundedFlash(block) ||
        !usb::adoptCfgTable(&device, block)) {
        return std::nullopt;
    }
    return usb::SystemArea::read(&device, *device.getCfgTable())->fault();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::InputBytes input(data, size);
    const size_t k = input.byte() % kinds().size();
    const uint8_t choices = input.byte();
    const schema::_FUNCTION_T function = (choices & 1) != 0 ? schema::FUNCTION_LOGIN : schema::FUNCTION_USER;
    Devices& devices = Devices::instance();
    bool first = false;
    _USB_DEVICE_T* record = devices.record(k, first);
    if (first) {
        devices.answer(k, {}, false);
        devices.noteSites(true);
        const std::optional<std::string> whole = plugRead(record, kinds()[k], schema::FUNCTION_USER);
        devices.noteSites(false);
        if (whole != std::string()) {
            fail(std::string("the ") + kinds()[k].chipSet + " device as built is refused: " + whole.value_or("no table"));
        }
    }

    std::vector<Patch> patches;
    while (input.left() > 0) {
        Patch patch;
        patch.site = input.word() % devices.sites(k);
        patch.offset = input.word() % size_t(patch.site == 0 ? usb::CfgTable::kImageRoom : SECTOR_BYTES);
        patch.bytes = input.take(std::min<size_t>(input.byte(), input.left()));
        patches.push_back(std::move(patch));
    }
    devices.answer(k, std::move(patches), (choices & 2) != 0);
    const std::optional<std::string> fault = plugRead(record, kinds()[k], function);
    if (!devices.changed() && fault != std::string()) {
        fail("a device read as built is refused: " + fault.value_or("no table"));
    }
    if (fault && std::any_of(fault->begin(), fault->end(), [](char c) { return c < 0x20 || c > 0x7E; })) {
        fail("the fault is no printable line: " + *fault);
    }
    // The input frees what it took: libFuzzer runs one that does not again.
    devices.answer(k, {}, false);
    return 0;
}
