// Base of every piece of device data: children, geometry, flash address and
// the hooks for packing, updating and finishing.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

#include "schema/base/Assert.h"
#include "schema/base/DeviceResult.h"
#include "schema/base/Sptr.h"
#include "schema/data/DiskInfoSource.h"
#include "schema/data/ManagedObject.h"

namespace Tessor::schema {

class BaseAddress;
class BaseDevice;
class DiskInfo;
class UsbDevice;

// The device class lives a layer up: code that makes data with a device
// sees the whole class, so the device is taken apart there, as the manager
// it hangs under and the source of its disk geometry.
template <typename Device>
concept DataDevice = std::derived_from<Device, UsbDevice>;

class BaseData : public ManagedObject {
public:
    static constexpr int LOG_TEXT_SIZE = 1024;

    explicit BaseData(const std::string& name);
    template <DataDevice Device>
    BaseData(Device* device, const std::string& name) : BaseData(device, device, device, name)
    {
    }
    BaseData(const BaseData& other);
    // Makes this object what the copy constructor would make of `other`;
    // derived classes assign their own fields.
    BaseData& operator=(const BaseData& other);
    ~BaseData() override;

    virtual int serialize(void* out);
    virtual int reverseSerialize(void* in);
    // Brings the record up to date from the device; a failure has the
    // record's code and why it could not be.
    virtual DeviceResult update(UsbDevice* device);
    // Fills the object for the device from the run settings.
    virtual DeviceResult finish(UsbDevice* device);
    virtual void addData(Sptr<BaseData> child);
    virtual Sptr<BaseData> getData(int index);
    virtual void checkSum(unsigned char* buf, int len);
    virtual void checkSum(unsigned char* buf);
    // The word checkSum(buf, len) seals `buf` with: the XOR of every 32-bit
    // word but the last, which it replaces.
    static uint32_t sealOf(const unsigned char* buf, int len);
    // Runs processEveryOne on each child in order; the first failure ends
    // the walk and is handed on as it is.
    virtual DeviceResult runAll(BaseDevice* device);
    virtual DeviceResult processEveryOne(BaseDevice* device, Sptr<BaseData> child);
    virtual void setAddress(Sptr<BaseAddress> address);
    virtual Sptr<BaseAddress> getAddress();
    virtual void myLog();
    virtual int init() = 0;

    Sptr<BaseData> getNextData(Sptr<BaseData> current);
    void clearData();
    UsbDevice* getDevice() const { return m_device; }
    int getIndex() const { return m_index; }
    int getCount() const { return static_cast<int>(m_children.size()); }
    const char* logData();

protected:
    // The device is the parent manager; the geometry is taken from `disk`
    // as it is now.
    BaseData(UsbDevice* device, BaseManager* parent, const DiskInfoSource* disk, const std::string& name);

    // A child's index is its position here.
    std::vector<Sptr<BaseData>> m_children;
    UsbDevice* m_device = nullptr;
    Sptr<DiskInfo> m_diskInfo;
    int m_index = 0;
    char m_logText[LOG_TEXT_SIZE] = {};
    Sptr<BaseAddress> m_address;
};

}  // namespace Tessor::schema
