#include "usb/profile/uniSerialNO.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "platform/ini/Ini.h"
#include "platform/ini/IniEdit.h"
#include "usb/profile/BaseProfile.h"

namespace Tessor::schema {

namespace {

// A serial text has room for eight digits after its label; the counter
// standing here has handed out its last number.
const uint32_t USED_UP = uniSerialNO::LAST_SERIAL + 1;

const char* const AUTO_KEY = "AutoSerialNumber";
// The automatic sequence stays within four digits.
constexpr unsigned AUTO_WRAP = 9999;
constexpr uint64_t AUTO_SEQUENCES = 10000;
constexpr size_t AUTO_DIGITS = 16;

// Year to minute of a clock reading as one number of 12 digits.
uint64_t minuteOf(const SystemClock& clock)
{
    return ((((clock.year * 100ull + clock.month) * 100 + clock.day) * 100 + clock.hour) * 100) + clock.minute;
}

std::tm tmOf(uint64_t minute)
{
    std::tm tm{};
    tm.tm_min = static_cast<int>(minute % 100);
    tm.tm_hour = static_cast<int>(minute / 100 % 100);
    tm.tm_mday = static_cast<int>(minute / 10000 % 100);
    tm.tm_mon = static_cast<int>(minute / 1000000 % 100) - 1;
    tm.tm_year = static_cast<int>(minute / 100000000) - 1900;
    return tm;
}

uint64_t minuteAfter(uint64_t minute)
{
    std::tm tm = tmOf(minute);
    ++tm.tm_min;
    const time_t normal = timegm(&tm);
    gmtime_r(&normal, &tm);
    return ((((tm.tm_year + 1900ull) * 100 + tm.tm_mon + 1) * 100 + tm.tm_mday) * 100 + tm.tm_hour) * 100 +
           static_cast<uint64_t>(tm.tm_min);
}

SystemClock clockOf(uint64_t number)
{
    const std::tm tm = tmOf(number / AUTO_SEQUENCES);
    SystemClock clock;
    clock.year = static_cast<uint16_t>(tm.tm_year + 1900);
    clock.month = static_cast<uint16_t>(tm.tm_mon + 1);
    clock.day = static_cast<uint16_t>(tm.tm_mday);
    clock.hour = static_cast<uint16_t>(tm.tm_hour);
    clock.minute = static_cast<uint16_t>(tm.tm_min);
    clock.milliseconds = static_cast<uint16_t>(number % AUTO_SEQUENCES);
    return clock;
}

std::string autoText(uint64_t number)
{
    char text[AUTO_DIGITS + 8];
    std::snprintf(text, sizeof text, "%016llu", static_cast<unsigned long long>(number));
    return text;
}

}  // namespace

uniSerialNO::uniSerialNO(uint32_t start) { seed(start); }

void uniSerialNO::seed(uint32_t start)
{
    if (start >= USED_UP) {
        CPLOG(3, "Serial number %u has more than eight digits: no serial number is left", start);
    }
    Threads::Lock guard(m_mutex);
    m_next = start < USED_UP ? start : USED_UP;
}

std::string uniSerialNO::keepIn(const std::string& file, const std::string& section)
{
    Threads::Lock guard(m_mutex);
    m_file.clear();
    m_section.clear();
    m_lastAuto = 0;
    if (file.empty()) {
        return std::string();
    }
    // A missing key: no automatic number was handed out.
    if (const std::optional<std::string> text = BaseProfile::writtenValue(file, section, AUTO_KEY)) {
        if (text->size() != AUTO_DIGITS || text->find_first_not_of("0123456789") != std::string::npos) {
            return file + ": [" + section + "] " + AUTO_KEY + "=" + *text +
                   " is not the last automatic serial number, 16 digits";
        }
        m_lastAuto = std::strtoull(text->c_str(), nullptr, 10);
    }
    m_file = file;
    m_section = section;
    return std::string();
}

DeviceResult uniSerialNO::keep(const char* key, IO::IniValue value)
{
    if (m_file.empty()) {
        return DeviceResult::success();
    }
    // The write is durable: a power cut must not bring the number back.
    const std::string text = value.text;
    IO::IniEdit edit(m_file);
    edit.setValue(m_section, key, std::move(value));
    if (!edit.write()) {
        const std::string reason = IO::iniLastErrorText();
        CPLOG(3, "Serial number %s not saved to %s : %s", text.c_str(), m_file.c_str(), reason.c_str());
        return DeviceResult::failure(DeviceCode::NO_USER_SETTING_FILE,
                                     "the serial number could not be kept for the next run in " + m_file + ": " +
                                         reason);
    }
    return DeviceResult::success();
}

DeviceResult uniSerialNO::keepNext(uint32_t next)
{
    // Used up stays used up: the next run must not hand out the last again.
    // A line already holding the number, in whatever form, is left as it is.
    return keep("SerialNumber", IO::IniValue{std::to_string(packSerialNumber(next < USED_UP ? next : USED_UP)),
                                             IO::IniValue::Reading::NUMBER});
}

uniSerialNO::Take<uint32_t> uniSerialNO::takeSerialNO()
{
    Threads::Lock guard(m_mutex);
    if (m_next >= USED_UP) {
        return Take<uint32_t>::none(DeviceResult::failure(
            DeviceCode::NO_USER_SETTING_FILE,
            "all serial numbers up to " + std::to_string(LAST_SERIAL) + " are used, set a new start number"));
    }
    if (const DeviceResult kept = keepNext(m_next + 1); !kept.ok()) {
        return Take<uint32_t>::none(kept);
    }
    return Take<uint32_t>::of(m_next++);
}

uniSerialNO::Take<SystemClock> uniSerialNO::takeAutoSerialNO(const SystemClock& now)
{
    Threads::Lock guard(m_mutex);
    const uint64_t lastMinute = m_lastAuto / AUTO_SEQUENCES;
    const uint64_t lastSequence = m_lastAuto % AUTO_SEQUENCES;
    const uint64_t sequence = lastSequence + 1 >= AUTO_WRAP ? 0 : lastSequence + 1;
    uint64_t minute = minuteOf(now);
    if (minute <= lastMinute) {
        if (minute < lastMinute) {
            CPLOG(4, "The clock is behind the last automatic serial number %s: numbering goes on from it",
                  autoText(m_lastAuto).c_str());
        }
        minute = sequence > lastSequence ? lastMinute : minuteAfter(lastMinute);
    }
    const uint64_t number = minute * AUTO_SEQUENCES + sequence;
    if (const DeviceResult kept = keep(AUTO_KEY, IO::IniValue{autoText(number)}); !kept.ok()) {
        return Take<SystemClock>::none(kept);
    }
    m_lastAuto = number;
    return Take<SystemClock>::of(clockOf(number));
}

std::optional<uint32_t> uniSerialNO::takeLastSerialNO()
{
    Threads::Lock guard(m_mutex);
    if (m_next >= USED_UP) {
        (void)keepNext(USED_UP);  // logged; the run ends either way
        return std::nullopt;
    }
    const uint32_t last = m_next++;
    (void)keepNext(last);  // logged; the run ends either way
    return last;
}

bool uniSerialNO::keepWith(const std::function<bool(uint32_t next)>& write)
{
    Threads::Lock guard(m_mutex);
    return write(m_next < USED_UP ? m_next : USED_UP);
}

std::optional<uint32_t> uniSerialNO::peekSerialNO()
{
    Threads::Lock guard(m_mutex);
    return m_next < USED_UP ? std::optional<uint32_t>(m_next) : std::nullopt;
}

uint32_t packSerialNumber(uint32_t number)
{
    uint32_t bcd = 0;
    for (int digit = 0; digit < 7; ++digit) {
        bcd |= (number % 10) << (4 * digit);
        number /= 10;
    }
    // The top nibble takes what is left, so the number past the last
    // (100000000) is kept as a 10 that no eight-digit number has.
    bcd |= std::min<uint32_t>(number, 15) << 28;
    return __builtin_bswap32(bcd);
}

uint32_t unpackSerialNumber(uint32_t packed)
{
    uint32_t bcd = __builtin_bswap32(packed);
    uint32_t number = 0;
    uint32_t weight = 1;
    for (; bcd != 0; bcd >>= 4, weight *= 10) {
        number += (bcd & 0x0F) * weight;
    }
    return number;
}

bool isPackedSerialNumber(uint32_t packed)
{
    const uint32_t number = unpackSerialNumber(packed);
    return number <= USED_UP && packSerialNumber(number) == packed;
}

}  // namespace Tessor::schema
