// The speed probe: writes the sample over the first two blocks, reads them
// back through the raw action and keeps the first good sector, on which the
// speed task then tries its speed codes. It works on the pages the part has
// only (a triple-level-cell block lacks its last pages), in whole groups of
// the raw action.
#pragma once

#include <optional>

#include "usb/scan/ScanObject.h"

namespace Tessor::usb {

class ScanObjectSpeed : public ScanObject {
public:
    static constexpr int PROBE_BLOCKS = 2;

    ScanObjectSpeed(schema::UsbDevice* device, const std::string& name, int blockCount);

    int myInit() override;
    int myInitLater() override;
    // Success with or without a good sector; a failure carries the cancel
    // code, or DeviceCode::SPEED_PROBE_FAILED when the probe itself failed.
    schema::DeviceResult scan() override;
    schema::DeviceResult initScan() override;
    // Never fails: the read-back shows a block that did not erase.
    schema::DeviceResult erase() override;
    Sptr<schema::BaseAddress> getScanAddress(int index) override;
    // Keeps the first good sector of the group from `index`, if any.
    schema::DeviceResult updateBitmap(const unsigned char* data, int index) override;
    bool hasFound() const override { return m_firstGoodSector.has_value(); }
    schema::DeviceResult writePass(int pass) override;

    // None while no sector was found good.
    std::optional<int> getFirstGoodSector() const { return m_firstGoodSector; }

private:
    // Sectors of each probe block that the probe uses.
    int sectorsUsed() const;
    // The sector of chip 0 that the probe's sector index names.
    int sectorOf(int index) const;

    int m_blockCount;
    std::optional<int> m_firstGoodSector;
    int m_currentBlock = 0;
};

}  // namespace Tessor::usb
