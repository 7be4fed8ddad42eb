// The scan of scan level 3: finds the sector-bitmap image an earlier run
// saved near the end of the flash and reads the bitmap back from it.
#pragma once

#include <cstdint>
#include <vector>

#include "usb/scan/ScanObject.h"
#include "usb/scan/ScanProgress.h"

namespace Tessor::usb {

class ScanObjectFromFlash : public ScanObject {
public:
    ScanObjectFromFlash(schema::UsbDevice* device, const std::string& name);

    int init() override;
    int myInitLater() override { return 0; }
    // Success with the bitmap read back; a failure carries
    // DeviceCode::ACCESS_FAILED, SCAN_FAILED (no saved bitmap) or the cancel
    // code.
    schema::DeviceResult scan() override;

private:
    struct Header {
        int64_t sector = -1;   // device-wide
        int chip = 0;          // chip of the header's block
        bool chipLocal = false;  // addresses counted inside `chip`
        // As the device's header gives them, any 32-bit number.
        int64_t l2Count = 0;
        int64_t imageSectors = 0;
        std::vector<int64_t> l2Addresses;
    };

    // Searches the flash from its last block down for the image's header.
    schema::DeviceResult findHeader();
    // Whether `data` is a header, which is then taken as the one at `sector`.
    bool takeHeader(const unsigned char* data, int64_t sector, int chip);
    // The addresses of the image's bitmap sectors, from its address tables.
    schema::DeviceResult readAddresses(int64_t bitmapSectors);
    schema::DeviceResult readImage(int64_t bitmapSectors);
    // The bitmap read back becomes the engine's, with the image's place.
    void keepImage();
    // Reads one sector of the image; null on failure (logged).
    const unsigned char* readImageSector(int64_t address);
    int64_t deviceWide(int64_t address) const;

    Header m_header;
    std::vector<int64_t> m_l2Sectors;
    std::vector<unsigned char> m_image;
    std::vector<int64_t> m_addresses;
    ScanProgress m_progress;
};

}  // namespace Tessor::usb
