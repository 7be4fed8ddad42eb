/*
 * Builds the one-sector photo state table at finish. It starts with the configuration table's
 * first TABLE_HEAD bytes. From BITMAP_OFFSET comes a bitmap, most significant bit first, cleared
 * for each of the current photos and set for the rest. Every other byte is 0xFF.
 */
#include "usb/dpf/DpfCmdPhotoState.h"

#include <algorithm>
#include <cstring>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/SystemInfo.h"
#include "schema/dpf/DpfConfig.h"
#include "usb/dpf/DpfDevice.h"
#include "usb/dpf/DpfCfgTable.h"
#include "usb/dpf/DpfLimits.h"

namespace Tessor::usb {

using schema::SystemInfo;

// The bitmap of kMaxPhotos bits must end inside the sector.
static_assert(DpfCmdPhotoState::BITMAP_OFFSET + ceilDivide(kMaxPhotos, 8) <= SECTOR_BYTES);

schema::DeviceResult DpfCmdPhotoState::finish(schema::UsbDevice* /*device*/)
{
    std::memset(m_table, 0xFF, sizeof m_table);
    // Reads the configuration table's buffer, so that table must be finished first, as
    // DpfDevice::finish ensures.
    std::memcpy(m_table, m_dpfDevice->getCfgTable()->getCfgTableBuffer(), TABLE_HEAD);
    Sptr<schema::DpfConfig> config = m_dpfDevice->getDpfConfig();
    TESSOR_ASSERT(config);
    // The photo writer refuses more photos than the bitmap can mark.
    const int photos = std::min(config->getCurrentImagesCount(), kMaxPhotos);
    std::memset(m_table + BITMAP_OFFSET, 0x00, static_cast<size_t>(photos / 8));
    if (photos % 8 != 0) {
        // Example: 11 photos clear byte 0, then 0xFF >> 3 gives 0x1F, clearing the top three bits
        // of byte 1.
        m_table[BITMAP_OFFSET + photos / 8] = static_cast<unsigned char>(0xFF >> (photos % 8));
    }
    SystemInfo::debugBuffer(m_table, SECTOR_BYTES, "Map Status Address");
    return schema::DeviceResult::success();
}

}  // namespace Tessor::usb
