/*
 * Loads one piece of a firmware image file into a zero-filled buffer sized to its sector count,
 * then seals it on chip sets that use a seal. `init` runs from the constructor, and `holdsSeal`
 * checks a buffer's last whole word against `sealOf`.
 */
#include "usb/cfg/CodeData.h"

#include <cstdint>
#include <cstring>

#include "platform/taval/Taval.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "core/HostPath.h"

namespace Tessor::usb {

CodeData::CodeData(const std::string& file, int offset, int length, CODE_TYPE_T type)
    : BaseData(file), m_file(file), m_offset(offset), m_length(length), m_type(type)
{
    init();
}

int CodeData::init()
{
    // The buffer is zeroed before the read, so any bytes the file does not supply stay zero. For
    // example, offset 3 reads from file byte 3 x 4096 = 12288.
    const int bytes = getCodeLengthInBytes();
    m_buffer.assign(static_cast<size_t>(bytes), 0);
    const std::string host = HostPath::toHost(m_file);
    const int n = usbReadFile(host.c_str(), m_buffer.data(), bytes, m_offset * STEP_BYTES);
    // A negative result from the read counts as 0 bytes.
    m_read = n > 0 ? n : 0;
    if (m_read < bytes) {
        // The firmware checks every piece's seal, so a short one is padded
        // with zeros and sealed like the others.
        CPLOG(4, "Code piece %d of '%s' has %d of %d bytes, the rest is zero", m_offset, m_file.c_str(), m_read,
              bytes);
    }
    // The seal covers the whole buffer, padding included, so a short piece is sealed the same way
    // as a full one.
    if (isSealing()) {
        checkSum(m_buffer.data(), bytes);
    }
    return m_read;
}

// The chip set is looked up on every call, not stored.
bool CodeData::isSealing() { return schema::UsbConfiguration::instance()->getChipSet() != schema::CHIPSET_6605; }

bool CodeData::holdsSeal(const unsigned char* piece, int bytes)
{
    // A buffer shorter than two words is never treated as sealed.
    if (bytes < 8) {
        return false;
    }
    uint32_t last;
    // The last whole word sits at 4*(bytes/4 - 1): 4092 for 4096 bytes, and 4 for 10 bytes, where
    // the trailing two bytes are skipped. `memcpy` avoids an unaligned read and keeps host byte
    // order.
    std::memcpy(&last, piece + 4 * (bytes / 4 - 1), sizeof(last));
    return last == sealOf(piece, bytes);
}

}  // namespace Tessor::usb
