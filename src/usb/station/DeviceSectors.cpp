/*
 * Derives a device's sector count from its flash or disk geometry, or, for user runs, from its own
 * configuration table instead. Both functions return nothing when the information they need is
 * absent.
 */
#include "usb/station/DeviceSectors.h"

#include <cstdint>

#include "schema/base/UsbConfiguration.h"
#include "schema/device/ConfigInfo.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::usb {

std::optional<int> deviceSectors(const schema::UsbDevice& device)
{
    Sptr<schema::DiskInfo> disk = device.getDiskInfo();
    if (!disk) {
        return std::nullopt;
    }
    Sptr<usb::FlashInfo> flash = device.getFlashInfo();
    // 32-bit arithmetic, as the device's firmware counts.
    uint32_t sectors = 0;
    // Only triple-level-cell parts use the chip's real pages and blocks, and chips per disk still
    // come from the disk info. The unsigned products wrap modulo 2^32 before the cast; for
    // example, 4 sectors × 256 pages × 2048 blocks × 2 chips give 4,194,304.
    if (flash && flash->getChipInfo()->TLC == 1) {
        const usb::_FLASH_CHIP_INFO* chip = flash->getChipInfo();
        sectors = static_cast<uint32_t>(chip->SectorPerPage) * static_cast<uint32_t>(chip->RealPagePerBlock) *
                  static_cast<uint32_t>(chip->RealBlockPerChip) * static_cast<uint32_t>(disk->getChipsPerDisk());
    } else {
        sectors = static_cast<uint32_t>(disk->getChipsPerDisk()) * static_cast<uint32_t>(disk->getBlocksPerChip()) *
                  static_cast<uint32_t>(disk->getPagesPerBlock()) * static_cast<uint32_t>(disk->getSectorsPerPage());
    }
    return static_cast<int>(sectors);
}

std::optional<int> startSectors(const schema::UsbDevice& device)
{
    if (schema::UsbConfiguration::instance()->getCurrentFunction() != schema::FUNCTION_USER) {
        return deviceSectors(device);
    }
    // Read from its table when it was identified; a run's fit keeps them.
    Sptr<schema::ConfigInfo> own = device.getConfigInfo();
    // A real capacity of zero or less counts as not yet read, so no fit is offered.
    if (!own || own->getRealCapacity() <= 0) {
        return std::nullopt;
    }
    return own->getRealCapacity();
}

}  // namespace Tessor::usb
