// Scan settings of one production run.
#pragma once

#include <string>

#include "schema/base/Sptr.h"
#include "schema/data/BaseData.h"

namespace Tessor::schema {

// Level, priority and auto mode are plain ints under these names. The setters store any value
// without a range check.
typedef int _SCAN_LEVEL;
typedef int _SCAN_PRIORITY;
typedef int SCAN_AUTO_MODE;

// Only declared here. The constructor needs nothing more than the pointer type.
class UsbDevice;

class ScanConfig : public BaseData {
public:
    // Passes the device and the name to BaseData, then init sets the defaults.
    ScanConfig(UsbDevice* device, const std::string& name);
    // A copy of the settings alone, named "ScanConfig" and without a device.
    explicit ScanConfig(const Sptr<ScanConfig>& other);
    ScanConfig(const ScanConfig& other) = default;
    ScanConfig& operator=(const ScanConfig& other) = default;
    ~ScanConfig() override = default;

    void debug() override;
    int init() override;

    _SCAN_LEVEL getScanLevel() const { return m_values.level; }
    void setScanLevel(_SCAN_LEVEL v) { m_values.level = v; }
    _SCAN_PRIORITY getScanPriority() const { return m_values.priority; }
    void setScanPriority(_SCAN_PRIORITY v) { m_values.priority = v; }
    int getScanMode() const { return m_values.mode; }
    void setScanMode(int v) { m_values.mode = v; }
    int getScanSpeed() const { return m_values.speed; }
    void setScanSpeed(int v) { m_values.speed = v; }
    SCAN_AUTO_MODE getAutoMode() const { return m_values.autoMode; }
    void setAutoMode(SCAN_AUTO_MODE v) { m_values.autoMode = v; }
    int getScanTimes() const { return m_values.times; }
    void setScanTimes(int v) { m_values.times = v; }
    bool getEccStatus() const { return m_values.eccStatus; }
    void setEccStatus(bool v) { m_values.eccStatus = v; }
    int getEccBytes() const { return m_values.eccBytes; }
    void setEccBytes(int v) { m_values.eccBytes = v; }

private:
    // The settings, copied as one value.
    struct Values {
        // By default level, priority, mode and speed are 0, with one scan pass, auto mode 1, and
        // ECC on with 1 byte.
        _SCAN_LEVEL level = 0;
        _SCAN_PRIORITY priority = 0;
        int mode = 0;
        int speed = 0;
        SCAN_AUTO_MODE autoMode = 1;
        int times = 1;
        bool eccStatus = true;
        int eccBytes = 1;
    };

    // Kept as one struct so that init, the copy operations and the Sptr constructor move every
    // setting at once.
    Values m_values;
};

}  // namespace Tessor::schema
