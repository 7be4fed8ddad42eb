// The partition item: the logical units the USB disk presents, built from the
// run settings and written as the variant's LUN table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "schema/data/DiskInfo.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/PartInfo.h"
#include "usb/cfg/CfgDataItem.h"
#include "usb/cfg/CfgVariant.h"
#include "usb/cfg/LunInfo.h"

namespace Tessor::usb {

class CfgPartition : public CfgDataItem {
public:
    static constexpr uint32_t kLoginSectors = 24576;
    static constexpr uint32_t kFirstLunSectors = 262144;

    CfgPartition(CfgTable* table, const std::string& name, CfgVariant variant);
    CfgPartition(const CfgPartition& other) = default;
    CfgPartition& operator=(const CfgPartition& other) = default;
    ~CfgPartition() override;

    int init() override;
    void debug() override;
    int serialize(void* place) override;
    int reverseSerialize(void* place) override;

    // Rebuilds the LUN list from the device's run settings.
    schema::DeviceResult finish(schema::UsbDevice* device) override;
    // The same from given settings. Never writes them: they are shared by
    // every device of the run. Settings that cannot be laid out fail with
    // DeviceCode::CAPACITY_TOO_SMALL and the partition that does not fit.
    schema::DeviceResult finish(schema::ConfigInfo& settings, const std::string& loginIsoFile);

    [[nodiscard]] virtual int update4Scan(schema::UsbDevice* device, bool keepLuns);
    int update4HighFormat(schema::UsbDevice* device);

    Sptr<LunInfo> getLunInfo(int i);
    Sptr<schema::PartInfo> getPartInfo(int i);
    // The partitions the units were built from, in order.
    std::vector<Sptr<schema::PartInfo>> getPartitions();
    uint32_t getCapacity() const { return m_udisk.totalCapacity; }
    int getLunCount() const { return LunCount; }
    void setValideSector(int sector) { ValideSector = static_cast<uint32_t>(sector); }
    void setCapDummy(uint32_t sector) { m_udisk.CapDummy = sector; }
    uint32_t getCapDummy() const { return m_udisk.CapDummy; }
    CfgVariant getVariant() const { return m_variant; }

protected:
    // LUN 0 spans the whole flash for the table sent around a scan.
    [[nodiscard]] int resizeForScan(Sptr<schema::DiskInfo> disk, bool keepLuns);
    schema::DeviceResult addEncryptedLun(int index, Sptr<schema::PartInfo> part, const std::string& loginIsoFile);
    schema::DeviceResult addNormalLun(int index, Sptr<schema::PartInfo> part, uint32_t capacity, bool hidden,
                                      bool withDescriptor);
    schema::DeviceResult addDummyLun(int index, Sptr<schema::PartInfo> part, uint32_t capacity, bool hidden);

private:
    // Whether the first unit is the login unit of an encrypted first
    // partition: write-protected at the login's size, a hidden unit behind.
    bool holdsLoginUnit();
    struct Placement {
        uint32_t capacity;
        bool hidden;
        bool dummy;
        bool withDescriptor;
    };
    schema::DeviceResult addLun(int index, Sptr<schema::PartInfo> part, const Placement& placement);
    schema::DeviceResult appendLun(int index, Sptr<LunInfo> lun);
    schema::DeviceResult refuse(int index, const std::string& why);
    schema::DeviceResult addDummyEnding(int index, Sptr<schema::PartInfo> part, uint32_t configCapacity,
                                        uint32_t reserve, uint32_t realCapacity);
    void padToFourLuns();
    std::vector<LunFields*> lunFields();

    CfgVariant m_variant;
    uint8_t LunCount = 0;
    uint32_t ValideSector = 0;
    UdiskFields m_udisk;
};

}  // namespace Tessor::usb
