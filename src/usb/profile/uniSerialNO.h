// A station's serial-number counter: the incrementing serial mode's next
// number (the fixed mode's number too) and the automatic mode's sequence,
// each kept for the runs to come before a device gets a number. There is one
// per station, handed to whoever needs it: two counters could hand out one
// number twice.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/ini/IniValue.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceResult.h"
#include "schema/base/Mutex.h"
#include "schema/base/SystemClock.h"

namespace Tessor::schema {

class uniSerialNO {
public:
    // The last number of eight digits: the counter stops there.
    static constexpr uint32_t LAST_SERIAL = 99999999;

    // A number no device had, or the failure that leaves a device none:
    // the numbers are used up, or the next could not be kept (its cause
    // says which).
    template <class Number>
    class [[nodiscard]] Take {
    public:
        static Take of(const Number& number) { return Take(number, DeviceResult::success()); }
        static Take none(const DeviceResult& failure) { return Take(std::nullopt, failure); }
        const DeviceResult& result() const { return m_result; }
        // Only for a success.
        const Number& number() const
        {
            TESSOR_ASSERT(m_number.has_value());
            return *m_number;
        }

    private:
        Take(std::optional<Number> number, DeviceResult result) : m_number(number), m_result(std::move(result)) {}

        std::optional<Number> m_number;
        DeviceResult m_result;
    };

    // A start of more than eight digits leaves the counter used up.
    explicit uniSerialNO(uint32_t start);
    void seed(uint32_t start);

    // The settings file and section the counter keeps its numbers in: the
    // incrementing mode's next number (key "SerialNumber", packed) and the
    // last automatic number (key "AutoSerialNumber", its 16 digits), which
    // is read from there. From then on a number is kept there as taken
    // before it is handed out: however the run ends, killed or cut from
    // power, the next one never hands it out again. A kept automatic number
    // that is none is refused, with the file and key, and nothing is kept.
    [[nodiscard]] std::string keepIn(const std::string& file, const std::string& section);

    // The next number for a device.
    Take<uint32_t> takeSerialNO();
    // The automatic mode's next number for a device: the local time `now` to
    // the minute and a sequence of four digits in place of the milliseconds
    // (1 .. 9998, then 0, going on from run to run). It is never one handed
    // out before: when the clock reads the minute of the last one or an
    // earlier one, the last one's minute goes on, and the minute after it
    // once the sequence comes round. Never used up.
    Take<SystemClock> takeAutoSerialNO(const SystemClock& now);
    // Takes one number at the end of a run and keeps that very number, the
    // first one no device had, for the next run; none when used up.
    [[nodiscard]] std::optional<uint32_t> takeLastSerialNO();
    // Runs `write` with the next number while no number can be taken, for a
    // writer that stores it among other settings: what it stores never falls
    // behind a number a device takes meanwhile. False when `write` fails.
    [[nodiscard]] bool keepWith(const std::function<bool(uint32_t next)>& write);
    // The number the next take hands out, not taken; none when used up.
    std::optional<uint32_t> peekSerialNO();

    uniSerialNO(const uniSerialNO&) = delete;
    uniSerialNO& operator=(const uniSerialNO&) = delete;

private:

    // Writes `value` under `key` where the counter is kept, durably: a
    // failure (NO_USER_SETTING_FILE) says why it is not.
    DeviceResult keep(const char* key, IO::IniValue value);
    DeviceResult keepNext(uint32_t next);

    Threads::Mutex m_mutex;
    uint32_t m_next = 0;
    std::string m_file;
    std::string m_section;
    // The last automatic number handed out, its 16 digits; 0 for none.
    uint64_t m_lastAuto = 0;
};

// The packed form of a start number kept in the user profile: its decimal
// digits four bits each, bytes reversed (12345678 <-> 0x78563412).
uint32_t packSerialNumber(uint32_t number);
uint32_t unpackSerialNumber(uint32_t packed);
// Whether `packed` is the packed form of a start number, or of the number
// past the last that the counter keeps once used up.
bool isPackedSerialNumber(uint32_t packed);

}  // namespace Tessor::schema
