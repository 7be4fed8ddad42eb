/*
 * Holds an application version both as an integer and as dotted text, building either one from the
 * other; copies take both.
 */
#include "schema/base/AppVersion.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "schema/base/Log.h"

namespace Tessor::schema {

AppVersion::AppVersion()
{
    init();
}

AppVersion::AppVersion(const char* digits)
{
    init();
    size_t length = digits ? strnlen(digits, 8) : 0;
    Le32 number{};
    for (size_t pair = 0; pair < length / 2; ++pair) {
        char high = digits[2 * pair];
        char low = digits[2 * pair + 1];
        // Pair n of the digits becomes byte n of a little-endian number. The uint8_t cast drops
        // the high digit's ASCII 0x3 nibble, so "01020304" gives 0x04030201 and the text
        // "01.02.03.04.", and a trailing odd digit is ignored.
        number.b[pair] = static_cast<uint8_t>(static_cast<unsigned char>(high) << 4 |
                                              static_cast<unsigned char>(low - '0'));
        m_text[3 * pair] = high;
        m_text[3 * pair + 1] = low;
        m_text[3 * pair + 2] = '.';
    }
    m_version = static_cast<int>(number.get());
    CPLOG(7, "verion Integer : %d\tVersion : %s", m_version, m_text);
}

AppVersion::AppVersion(int number)
{
    init();
    m_version = number;
    Le32 bytes;
    bytes.set(static_cast<uint32_t>(number));
    // Each byte of the little-endian form, low byte first, prints as two digits and a dot, so
    // 0x04030201 gives "01.02.03.04.".
    for (int i = 0; i < 4; ++i) {
        const unsigned byte = bytes.b[i];
        m_text[3 * i] = static_cast<char>('0' + (byte >> 4));
        m_text[3 * i + 1] = static_cast<char>('0' + (byte & 0x0F));
        m_text[3 * i + 2] = '.';
    }
    CPLOG(7, "verion Integer : %d\tVersion : %s", m_version, m_text);
}

AppVersion::AppVersion(const AppVersion& other) : m_version(other.m_version)
{
    memcpy(m_text, other.m_text, sizeof m_text);
}

AppVersion& AppVersion::operator=(const AppVersion& other)
{
    m_version = other.m_version;
    memcpy(m_text, other.m_text, sizeof m_text);
    return *this;
}

void AppVersion::init()
{
    m_version = 0;
    memset(m_text, 0, sizeof m_text);
}

}  // namespace Tessor::schema
