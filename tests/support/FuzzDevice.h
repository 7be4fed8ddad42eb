// What the fuzz targets of the readers of a device's tables share: the
// input taken apart, a station set up once with its log in a file of its
// own, and one device slot a process, whose record's flash may answer every
// read with the input's next bytes. What no input changes is made once, so
// an input costs what its reader does with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/Megabyte.h"
#include "core/Sector.h"
#include "platform/taval/Taval.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "support/TempFolder.h"
#include "usb/cfg/CfgTableLayout.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cfg/FlashCtrlLayout.h"
#include "usb/ops/UsbProduction.h"

namespace fuzz_support {

// The input read front to back; past its end every byte reads as 0xFF, as
// erased flash does.
class InputBytes {
public:
    InputBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0xFF; }
    // Two bytes, the low one first.
    uint16_t word()
    {
        const uint8_t low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    }
    size_t left() const { return m_size - std::min(m_at, m_size); }
    // The next `count` bytes into `out`.
    void takeInto(uint8_t* out, size_t count)
    {
        if (count == 0) {
            return;  // `out` may be no buffer at all, and the input without bytes
        }
        const size_t n = std::min(count, left());
        if (n > 0) {
            std::memcpy(out, m_data + m_at, n);
        }
        std::memset(out + n, 0xFF, count - n);
        m_at += n;
    }
    std::vector<uint8_t> take(size_t count)
    {
        std::vector<uint8_t> out(count);
        takeInto(out.data(), count);
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A device record whose flash reads answer with the next sectors of the
// input it is given, in the order they are asked for, whatever address they
// name: any answer a damaged or hostile device might give. Every other
// command fails.
class ScriptedFlash {
public:
    ScriptedFlash() : m_device(std::make_unique<Device>())
    {
        m_device->operations.readFlashSectors = &readFlashSectors;
        m_device->record.operations = &m_device->operations;
        std::strcpy(m_device->record.driveText, "FUZZ");
    }

    void answerWith(InputBytes& input) { m_device->input = &input; }
    _USB_DEVICE_T* record() { return &m_device->record; }

private:
    struct Device {
        _USB_DEVICE_T record{};  // first, so the record leads back to its device
        DEV_OPERATIONS_T operations{};
        InputBytes* input = nullptr;
    };

    static int readFlashSectors(_USB_DEVICE_T* record, int /*chip*/, int /*sector*/, int count)
    {
        const size_t bytes = size_t(std::max(count, 0)) * Tessor::SECTOR_BYTES;
        if (count <= 0 || bytes > sizeof record->dataBuffer) {
            return 0;
        }
        reinterpret_cast<Device*>(record)->input->takeInto(record->dataBuffer, bytes);
        record->dataLength = int(bytes);
        return 1;
    }

    std::unique_ptr<Device> m_device;
};

// Every log line of the process, at every level, about whatever was read,
// written to a file of its own.
inline void logToOwnFile()
{
    static const test_support::TempFolder folder;
    (void)Tessor::schema::openLogFile((folder.path() + "/fuzz.log").c_str());  // stderr if not
    Tessor::schema::setLogSizeLimit(Tessor::BYTES_PER_MB);
    Tessor::schema::setLogLevel(Tessor::schema::LOG_DBUG);
}

// The process's station, made at the first input: the configuration of a
// file without lines, and the log in a file of its own.
inline void enterStation()
{
    [[maybe_unused]] static const bool entered = [] {
        Tessor::schema::UsbConfiguration::instance("");
        logToOwnFile();
        return true;
    }();
}

// The controllers of the chip sets that have a configuration table, one
// chosen by `choice`.
inline const char* chipSetOf(uint8_t choice)
{
    static const char* const kChipSets[] = {"6706", "6716", "6716V31", "6716V32", "6726", "6605"};
    return kChipSets[choice % std::size(kChipSets)];
}

// The pages of a 64 GiB part: a page bitmap of 2 MiB.
constexpr int64_t kMostPages = int64_t(1) << 24;

// False when the flash records of the table in the version block `block`
// give more pages than kMostPages to a flash a run would adopt the table for:
// the adoption, and the reading of the system area, take a bit of memory a
// page.
inline bool boundedFlash(const uint8_t* block)
{
    using namespace Tessor::usb;
    const std::optional<CfgVariant> variant =
        CfgTableLayout::variantOf(Tessor::schema::UsbConfiguration::instance()->getChipSet());
    if (!variant) {
        return true;  // no table is adopted
    }
    const CfgTableLayout layout = CfgTableLayout::of(*variant);
    FlashCtrl flash;
    CodeCtrl code;
    (void)FlashCtrlLayout::read(*variant, flash, block + layout.flashInfo);  // the length read
    (void)CodeCtrlLayout::read(*variant, code, block + layout.codeCtrl);
    // 2^31 blocks a chip are no flash: the adoption refuses them itself.
    return flash.bBlockPerChipExp >= 31 ||
           (int64_t(code.bCeCount) << flash.bBlockPerChipExp) * flash.wPagesPerBlock <= kMostPages;
}

// The record of a device whose flash answers with `input`, made at the
// first input.
inline _USB_DEVICE_T* scriptedRecord(InputBytes& input)
{
    static ScriptedFlash* const flash = new ScriptedFlash();  // never destroyed: libFuzzer may end the process in any input
    flash->answerWith(input);
    return flash->record();
}

// The process's device slot for one input, made at the first input with the
// production side installed: reset as a slot is when a device is plugged in
// (under the station's configuration as the input chose it) and bound to
// `record`, then reset again as the input ends, under no chip set, so no
// table is laid out for the input's. An input thus frees all it took, and
// the slot holds the same between inputs whatever they chose: one that
// ends holding more than it held, libFuzzer runs again to look for a leak,
// which doubled the cost of most inputs. The chip set stays unset: each
// target that sets one sets it for every input.
class SlotInUse {
public:
    explicit SlotInUse(_USB_DEVICE_T* record) : m_device(slot())
    {
        (void)m_device.reset();  // 0 always
        m_device.setDev(record);
    }
    ~SlotInUse()
    {
        Tessor::schema::UsbConfiguration::instance()->setChipSet("");
        (void)m_device.reset();
    }
    SlotInUse(const SlotInUse&) = delete;
    SlotInUse& operator=(const SlotInUse&) = delete;

    Tessor::schema::UsbDevice& device() const { return m_device; }

private:
    static Tessor::schema::UsbDevice& slot()
    {
        // Never destroyed, as the record.
        static Tessor::schema::UsbDevice* const device =
            new Tessor::schema::UsbDevice((Tessor::usb::installUsbProduction(), nullptr), 0, "UDISK-0");
        return *device;
    }

    Tessor::schema::UsbDevice& m_device;
};

}  // namespace fuzz_support
