// Where a device's configuration table lies, for the firmware that finds it
// through an index: a 12-byte record with a magic, the flash format, the
// table's page and a code-control byte, guarded by an XOR byte and a
// complement sum, repeated four times in a 2048-byte image that is written
// to every index page the allocation reserved.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/Sector.h"
#include "schema/data/BaseCmdData.h"

namespace Tessor::usb {

class CfgTableIndex : public schema::BaseCmdData {
public:
    static constexpr int kImageSize = 2048;
    static constexpr int kRecordSize = 12;
    static constexpr int kCopyStride = 512;
    static constexpr int kSectors = kImageSize / SECTOR_BYTES;
    // The first blocks hold the controller's boot data: records stand on
    // step pages from this block on.
    static constexpr int kFirstBlock = 2;

    explicit CfgTableIndex(schema::UsbDevice* device);
    ~CfgTableIndex() override;

    int myInit() override;
    // The record names `table` and repeats `codeByte` from then on, where
    // it named the device's table as it lies now.
    void pointAt(Sptr<schema::BaseAddress> table, uint8_t codeByte);
    // Builds the image from the table it points at.
    schema::DeviceResult update(schema::UsbDevice* device) override;
    // -1 when a copy could not be written.
    schema::DeviceResult writeFlash(schema::UsbDevice* device) override;
    // -1 when a copy cannot be read or differs from the image last built.
    schema::DeviceResult validateFlash(schema::UsbDevice* device) override;

    // The image the writer makes of a record with flash-format byte `flag`
    // naming table page `tablePage` and repeating `codeByte`.
    static std::vector<uint8_t> imageOf(uint8_t flag, uint32_t tablePage, uint8_t codeByte);
    // The table page a record names; none when `record` is no such record.
    static std::optional<int64_t> tablePageOf(const uint8_t* record);
    // Whether a 2048-byte image read back is one the writer makes: four
    // copies of a sound record, each followed by the fill.
    static bool isWholeImage(const uint8_t* image);
    // Whether a 2048-byte image read back is laid out as the writer's, in
    // one of its four parts at least: a sound record, or the fill after it.
    static bool holdsImage(const uint8_t* image);

    const uint8_t* image() const { return reinterpret_cast<const uint8_t*>(m_buffer.data()); }

private:
    uint8_t flagByte(schema::UsbDevice* device) const;

    Sptr<schema::BaseAddress> m_table;
    uint8_t m_codeByte = 0;
};

}  // namespace Tessor::usb
