// The flag table: one sector that repeats the page-bitmap bits of the blocks
// in which the page bitmap itself is stored.
#pragma once

#include <optional>
#include <vector>

#include "schema/base/Sptr.h"
#include "schema/data/BaseCmdData.h"

namespace Tessor::usb {

class PageBitmap;

class FlagPageBitmap : public schema::BaseCmdData {
public:
    // In the factory function the page bitmap's blocks must fit one sector.
    explicit FlagPageBitmap(Sptr<PageBitmap> pageBitmap);
    // The table as read back from the flag-table sector of the device, over
    // the device's page bitmap; a null sector leaves it all 0xFF.
    FlagPageBitmap(schema::UsbDevice* device, const void* raw);
    ~FlagPageBitmap() override = default;

    unsigned char* getBitmap() { return reinterpret_cast<unsigned char*>(m_buffer.data()); }
    Sptr<PageBitmap> getPageBitmap() const { return m_pageBitmap; }

    schema::DeviceResult update(schema::UsbDevice* device) override;
    // Copies the bits of each block, in the order the page bitmap is stored;
    // more blocks than the sector holds fail
    // (DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED).
    schema::DeviceResult rebuild(const std::vector<int>& storedBlocks);
    // The sector a flag table holds for the page bitmap `bitmap` stored in
    // `storedBlocks`: each block's bits once for a run of its pages, zeros
    // after them; none when they do not fit the sector. Reads nothing past
    // the bitmap's length.
    static std::optional<std::vector<unsigned char>> imageOf(const PageBitmap& bitmap,
                                                             const std::vector<int>& storedBlocks);
    schema::DeviceResult writeFlash(schema::UsbDevice* device) override;
    schema::DeviceResult validateFlash(schema::UsbDevice* device) override;
    int myInit() override;

private:
    Sptr<PageBitmap> m_pageBitmap;
};

}  // namespace Tessor::usb
