#include "usb/profile/uniSerialNO.h"

#include <algorithm>

#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "platform/ini/Ini.h"

namespace Tessor::schema {

uniSerialNO* uniSerialNO::uniInstance = nullptr;
uint32_t uniSerialNO::serialNO = 0;

namespace {

// A serial text has room for eight digits after its label; the counter
// standing here has handed out its last number.
const uint32_t USED_UP = uniSerialNO::LAST_SERIAL + 1;

}  // namespace

Threads::Mutex& uniSerialNO::creationLock()
{
    // Never destroyed, like the counter it guards.
    static Threads::Mutex* const lock = new Threads::Mutex();
    return *lock;
}

uniSerialNO* uniSerialNO::instance(uint32_t start)
{
    uniSerialNO* counter;
    {
        Threads::Lock guard(creationLock());
        if (!uniInstance) {
            uniInstance = new uniSerialNO();
        }
        counter = uniInstance;
    }
    if (start >= USED_UP) {
        CPLOG(3, "Serial number %u has more than eight digits: no serial number is left", start);
    }
    Threads::Lock guard(counter->m_mutex);
    serialNO = start < USED_UP ? start : USED_UP;
    return counter;
}

uniSerialNO* uniSerialNO::instance()
{
    Threads::Lock guard(creationLock());
    TESSOR_ASSERT(uniInstance != nullptr);
    return uniInstance;
}

void uniSerialNO::keepIn(const std::string& file, const std::string& section)
{
    Threads::Lock guard(m_mutex);
    m_file = file;
    m_section = section;
}

bool uniSerialNO::keep(uint32_t next)
{
    if (m_file.empty()) {
        return true;
    }
    // Used up stays used up: the next run must not hand out the last again.
    const std::string packed = std::to_string(packSerialNumber(next < USED_UP ? next : USED_UP));
    // Made durable as well: a power cut must not bring the number back.
    if (WritePrivateProfileStringA(m_section.c_str(), "SerialNumber", packed.c_str(), m_file.c_str()) == 0 ||
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, m_file.c_str()) == 0) {
        CPLOG(3, "Serial number %s not saved to %s : %s", packed.c_str(), m_file.c_str(), IO::iniLastErrorText());
        return false;
    }
    return true;
}

uniSerialNO::Taken uniSerialNO::takeSerialNO(uint32_t* number)
{
    Threads::Lock guard(m_mutex);
    if (serialNO >= USED_UP) {
        *number = LAST_SERIAL;
        return Taken::USED_UP;
    }
    if (!keep(serialNO + 1)) {
        return Taken::NOT_KEPT;
    }
    *number = serialNO++;
    return Taken::NEW;
}

bool uniSerialNO::takeLastSerialNO(uint32_t* number)
{
    Threads::Lock guard(m_mutex);
    const bool fresh = serialNO < USED_UP;
    *number = fresh ? serialNO++ : LAST_SERIAL;
    (void)keep(fresh ? *number : USED_UP);  // logged; the run ends either way
    return fresh;
}

bool uniSerialNO::keepWith(const std::function<bool(uint32_t next)>& write)
{
    Threads::Lock guard(m_mutex);
    return write(serialNO < USED_UP ? serialNO : USED_UP);
}

uint32_t uniSerialNO::peekSerialNO()
{
    Threads::Lock guard(m_mutex);
    return serialNO >= USED_UP ? LAST_SERIAL : serialNO;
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

}  // namespace Tessor::schema
