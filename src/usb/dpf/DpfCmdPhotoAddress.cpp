/*
 * Builds the photo address table at finish: one Be32 linear sector for each photo slot, found by
 * photoSlot among the blocks allocated to the photo area. Only the sectors needed for the
 * configured maximum count are reported for writing.
 */
#include "usb/dpf/DpfCmdPhotoAddress.h"

#include <algorithm>

#include "core/ByteOrder.h"
#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "schema/dpf/DpfConfig.h"
#include "usb/dpf/DpfDevice.h"
#include "usb/dpf/DpfLimits.h"

namespace Tessor::usb {

schema::DeviceResult DpfCmdPhotoAddress::finish(schema::UsbDevice* device)
{
    const int perBlock = sectorsPerAreaBlock(device);
    const int maxPhotos = static_cast<int>(m_dpfDevice->getDpfConfig()->getMaxImagesCount());
    Sptr<DpfCmd> photos = m_dpfDevice->getDpfCmd(schema::ADDRESS_PHOTOS);
    // Every slot the photo area has room for, but never past its blocks.
    int slots = 0;
    // Stops at the first slot whose block lies past the area; with no photo blocks there are no
    // slots.
    while (photoSlot(slots, perBlock).block < photos->getAreaBlocks()) {
        ++slots;
    }
    // Four bytes per entry: a maximum of 200 photos gives 800 bytes, so 2 sectors.
    m_sectors = ceilDivide(4 * maxPhotos, SECTOR_BYTES);
    const int stored = std::max(slots, maxPhotos);
    // Sized for the larger of the two counts, so every counted slot has room; entries with no slot
    // stay 0.
    m_table.assign(static_cast<size_t>(ceilDivide(4 * stored, SECTOR_BYTES)) * SECTOR_BYTES, 0);
    Be32* entries = reinterpret_cast<Be32*>(m_table.data());
    for (int j = 0; j < slots; ++j) {
        const SlotPlace place = photoSlot(j, perBlock);
        Sptr<schema::BaseAddress> block = photos->getAreaBlock(place.block);
        if (place.sector == 0) {
            CPLOG(7, "%d block address for photo : %s", place.block, block->logData());
        }
        // The slot's block start plus its sector offset inside that block.
        entries[j].set(static_cast<uint32_t>(block->getPhyAddress() + place.sector));
    }
    if (slots != maxPhotos) {
        CPLOG(4, "Only %d photo addresses are wroten, but it need %d", slots, maxPhotos);
    }
    return schema::DeviceResult::success();
}

}  // namespace Tessor::usb
