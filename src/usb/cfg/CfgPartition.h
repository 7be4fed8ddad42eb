// The partition item: the logical units the USB disk presents, built from the
// run settings and written as the variant's LUN table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "schema/data/DiskInfo.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/PartInfo.h"
#include "schema/device/UnitLayout.h"
#include "usb/cfg/CfgDataItem.h"
#include "usb/cfg/CfgVariant.h"
#include "usb/cfg/LunInfo.h"

namespace Tessor::usb {

class CfgPartition : public CfgDataItem {
public:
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
    // The same from given settings: records the units they lay out, or
    // keeps the record as it is and gives why they cannot be laid out
    // (DeviceCode::CAPACITY_TOO_SMALL and the partition). Never writes the
    // settings: they are shared by every device of the run.
    schema::DeviceResult finish(schema::ConfigInfo& settings, const std::string& loginIsoFile);

    virtual void update4Scan(schema::UsbDevice* device, bool keepLuns);
    void update4HighFormat(schema::UsbDevice* device);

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
    void resizeForScan(Sptr<schema::DiskInfo> disk, bool keepLuns);

private:
    // Whether the first unit is the login unit of an encrypted first
    // partition: write-protected at the login's size, a hidden unit behind.
    bool holdsLoginUnit();
    void record(const schema::LaidUnit& unit);
    void padToFourLuns();
    std::vector<LunFields*> lunFields();

    CfgVariant m_variant;
    uint8_t LunCount = 0;
    uint32_t ValideSector = 0;
    UdiskFields m_udisk;
};

}  // namespace Tessor::usb
