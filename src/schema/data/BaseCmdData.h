// Data object that owns a byte buffer in whole 512-byte sectors and can be
// written to a device or to a host file.
#pragma once

#include <string>
#include <vector>

#include "core/Sector.h"
#include "schema/data/BaseData.h"

namespace Tessor::schema {

class BaseCmdData : public BaseData {
public:
    explicit BaseCmdData(const std::string& name);
    template <DataDevice Device>
    BaseCmdData(Device* device, const std::string& name) : BaseData(device, name), m_fileName(name)
    {
    }
    // Copies own their buffer: no two objects ever share one.
    BaseCmdData(const BaseCmdData& other) = default;
    BaseCmdData& operator=(const BaseCmdData& other);
    ~BaseCmdData() override;

    int init() override;

    // Reads the record back from the flash and compares it with what was
    // written; here nothing is written, so nothing is checked.
    virtual DeviceResult validateFlash(UsbDevice* device);
    // Writes the record to the device. A failure has the record's code and a
    // cause naming what it wrote where, then what the device answered.
    virtual DeviceResult writeFlash(UsbDevice* device) = 0;
    // A copy of the buffer in `file`, for diagnosis; false when the file
    // was not written whole.
    [[nodiscard]] bool write(const std::string& file);
    // The same copy beside the run's log.
    [[nodiscard]] bool write();
    virtual void setAsGood();
    virtual void setAsBad();
    virtual int myInit() = 0;
    virtual int myInitLater();

    char* getBuffer() { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    int getLength() const { return m_length; }
    const std::string& getFileName() const { return m_fileName; }

protected:
    // init with the record's bytes copied from `bytes` in place of the bad
    // state, the rest of the last sector erased; myInitLater sees them.
    int initWith(const char* bytes);

    std::string m_fileName;
    // Whole sectors; empty until init finds a length.
    std::vector<char> m_buffer;
    int m_length = 0;
};

}  // namespace Tessor::schema
