/*
 * Keeps a record's bytes in a buffer padded to whole sectors for the flash, and copies it to host
 * files for diagnosis. init runs the subclass's myInit, which must set m_length, then sizes the
 * buffer and calls the myInitLater hook.
 */
#include "schema/data/BaseCmdData.h"

#include <algorithm>
#include <cstring>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "platform/taval/Taval.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"

namespace Tessor::schema {

BaseCmdData::BaseCmdData(const std::string& name) : BaseData(name), m_fileName(name) {}

BaseCmdData& BaseCmdData::operator=(const BaseCmdData& other)
{
    if (this != &other) {
        BaseData::operator=(other);
        m_fileName = other.m_fileName;
        m_buffer = other.m_buffer;
        m_length = other.m_length;
    }
    return *this;
}

BaseCmdData::~BaseCmdData() = default;

int BaseCmdData::init() { return initWith(nullptr); }

int BaseCmdData::initWith(const char* bytes)
{
    // Reset first, so a myInit that sets no length leaves the buffer as it was.
    m_length = 0;
    myInit();
    if (m_length > 0) {
        // The tail of the last sector goes to the flash too: never leave it
        // undefined.
        const size_t whole = ceilDivide(static_cast<size_t>(m_length), SECTOR_BYTES) * SECTOR_BYTES;
        if (bytes) {
            m_buffer.assign(bytes, bytes + m_length);
            m_buffer.resize(whole, static_cast<char>(0xFF));
        } else {
            m_buffer.assign(whole, static_cast<char>(0xFF));
            // Without source bytes the record starts in the bad state, through the virtual
            // setAsBad a subclass may override.
            setAsBad();
        }
    }
    myInitLater();
    return 0;
}

DeviceResult BaseCmdData::validateFlash(UsbDevice* /*device*/) { return DeviceResult::success(); }

bool BaseCmdData::write(const std::string& file)
{
    int written = usbWriteFile(file.c_str(), getBuffer(), m_length, 0);
    // A short write and a failed one both count as failure.
    if (written != m_length) {
        CPLOG(3, "write scan sample file '%s' failed : ", file.c_str());
        return false;
    }
    CPLOG(7, "sample file with length of %d has been wroten", m_length);
    return true;
}

// Dumps go beside the run's log, never into the working folder.
bool BaseCmdData::write() { return write(UsbConfiguration::instance()->getOutputPath(m_fileName)); }

void BaseCmdData::setAsGood()
{
    // Only the record's own bytes change, clamped to the buffer size and to zero for a negative
    // length; the 0xFF sector padding stays.
    size_t n = std::min(m_buffer.size(), static_cast<size_t>(std::max(m_length, 0)));
    std::memset(m_buffer.data(), 0x00, n);
}

void BaseCmdData::setAsBad()
{
    size_t n = std::min(m_buffer.size(), static_cast<size_t>(std::max(m_length, 0)));
    std::memset(m_buffer.data(), 0xFF, n);
}

int BaseCmdData::myInitLater() { return 0; }

}  // namespace Tessor::schema
