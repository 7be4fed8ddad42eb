// What the fuzz targets of the readers of a device's tables share: the
// input taken apart, a station set up once with its log in a file of its
// own, and one device slot a process whose record's flash answers every
// read with the input's next bytes. What no input changes is made once, so
// an input costs what its reader does with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Megabyte.h"
#include "core/Sector.h"
#include "platform/taval/Taval.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "support/TempFolder.h"
#include "usb/ops/UsbProduction.h"

namespace fuzz_support {

// The input read front to back; past its end every byte reads as 0xFF, as
// erased flash does.
class InputBytes {
public:
    InputBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0xFF; }
    // The next `count` bytes into `out`.
    void takeInto(uint8_t* out, size_t count)
    {
        const size_t n = std::min(count, m_size - m_at);
        if (n > 0) {  // an empty input may come without bytes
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

// The process's station, made at the first input: the configuration of a
// file without lines, and every log line, about whatever was read, written
// to a file of the process's own.
inline void enterStation()
{
    [[maybe_unused]] static const bool entered = [] {
        static const test_support::TempFolder folder;
        Tessor::schema::UsbConfiguration::instance("");
        (void)Tessor::schema::openLogFile((folder.path() + "/fuzz.log").c_str());  // stderr if not
        Tessor::schema::setLogSizeLimit(Tessor::BYTES_PER_MB);
        Tessor::schema::setLogLevel(Tessor::schema::LOG_DBUG);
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

// The process's device slot, made at the first input with the production
// side installed, reset as a slot is when a device is plugged in (under the
// station's configuration as the input chose it) and bound to a record
// whose flash answers with the input. What an input leaves in the slot
// goes at the next one's reset.
inline Tessor::schema::UsbDevice& slotFor(InputBytes& input)
{
    struct Slot {
        Slot() : device((Tessor::usb::installUsbProduction(), nullptr), 0, "UDISK-0") {}
        ScriptedFlash flash;
        Tessor::schema::UsbDevice device;
    };
    static Slot* const slot = new Slot();  // never destroyed: libFuzzer may end the process in any input
    slot->flash.answerWith(input);
    (void)slot->device.reset();  // 0 always
    slot->device.setDev(slot->flash.record());
    return slot->device;
}

}  // namespace fuzz_support
