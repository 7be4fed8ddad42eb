/*
 * Writes a group's data files into its area through an AreaWriter, with the layout chosen by area
 * type. Each photo goes into a fixed slot of kPhotoSectors sectors placed by photoSlot. Each book
 * starts a new block and is written in chunks of at most kBookChunk sectors. Every other group is
 * written file after file in block-sized chunks. Each file must hold a data buffer, and a failure
 * comes back with the file named so the device can report which one was refused.
 */
#include "usb/dpf/DpfCmdItem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "schema/dpf/DpfConfig.h"
#include "usb/dpf/DpfDevice.h"
#include "usb/dpf/AreaWriter.h"
#include "usb/dpf/DpfLimits.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;
using schema::DpfDataFile;

// A writer whose group was never set has no files, so each layout writes nothing.
int DpfCmdItem::fileCount() const { return m_group ? m_group->getCount() : 0; }

DeviceResult DpfCmdItem::hasData(const DpfDataFile& file)
{
    if (file.getDataBuffer() == nullptr) {
        CPLOG(4, "data buffer of %s is null", file.getFileName());
        return DeviceResult::failure(DeviceCode::DPF_DATA_WRITE_FAILED, std::string(file.getFileName()) +
                                                                            " holds no data");
    }
    return DeviceResult::success();
}

DeviceResult DpfCmdItem::writeFlash(schema::UsbDevice* device)
{
    // An area without blocks fails before any layout is chosen.
    TESSOR_HAND_ON(blocksAllocated(device));
    CPLOG(7, " DpfCmdItem  writeFlash addressType : %d", getType());
    AreaWriter writer(device, this);
    switch (getType()) {
    case schema::ADDRESS_PHOTOS:
        return writePhotos(writer);
    case schema::ADDRESS_BOOKS:
        return writeBooks(writer);
    default:
        return writeFiles(writer);
    }
}

DeviceResult DpfCmdItem::writePhotos(AreaWriter& writer)
{
    const int count = fileCount();
    if (count == 0) {
        return DeviceResult::success();
    }
    // The smaller of the frame's fixed slot count and the configured maximum, so the settings
    // cannot raise the limit past kMaxPhotos.
    const int limit = std::min(kMaxPhotos, static_cast<int>(m_dpfDevice->getDpfConfig()->getMaxImagesCount()));
    if (count > limit) {
        CPLOG(3, "%d photos are more than the %d a photo frame holds", count, limit);
        return DeviceResult::failure(DeviceCode::DPF_DATA_WRITE_FAILED, std::to_string(count) +
                                                                            " photos are more than the " +
                                                                            std::to_string(limit) +
                                                                            " a photo frame holds");
    }
    // One slot-sized buffer, reused and zeroed for every photo.
    std::vector<unsigned char> slot(static_cast<size_t>(kPhotoSectors) * SECTOR_BYTES);
    for (int j = 0; j < count; ++j) {
        Sptr<DpfDataFile> file = m_group->getOneFile(j);
        TESSOR_HAND_ON(hasData(*file));
        const std::string photo = std::string("photo ") + file->getFileName();
        if (file->getSectorLength() > kPhotoSectors) {
            CPLOG(3, "photo %s of %d sectors does not fit a photo slot of %d sectors", file->getFileName(),
                  file->getSectorLength(), kPhotoSectors);
            return DeviceResult::failure(DeviceCode::DPF_DATA_WRITE_FAILED,
                                         photo + " of " + std::to_string(file->getSectorLength()) +
                                             " sectors does not fit a photo slot of " + std::to_string(kPhotoSectors) +
                                             " sectors");
        }
        // A smaller photo is padded with zero bytes to its whole slot.
        std::fill(slot.begin(), slot.end(), 0);
        // Copies whole sectors of the file; the size check above keeps them within the slot.
        std::memcpy(slot.data(), file->getDataBuffer(), static_cast<size_t>(file->getSectorLength()) * SECTOR_BYTES);
        // photoSlot maps the photo's index to a block of the area and a sector inside it;
        // DpfCmdPhotoAddress::finish lists the slot addresses with the same function and index.
        const SlotPlace place = photoSlot(j, writer.getSectorsPerBlock());
        CPLOG(7, "nPhoto pictrue NumberNo %d in block %d at sector %d", j, place.block, place.sector);
        writer.seek(place.block, place.sector);
        // Always writes the whole slot, padding included, as a single chunk.
        TESSOR_HAND_ON(writer.write(slot.data(), kPhotoSectors, kPhotoSectors).within(photo));
    }
    return DeviceResult::success();
}

DeviceResult DpfCmdItem::writeBooks(AreaWriter& writer)
{
    // There is no early return on zero books; the loop below then writes nothing.
    const int count = fileCount();
    if (count > kMaxBooks) {
        CPLOG(3, "%d books are more than the %d a photo frame holds", count, kMaxBooks);
        return DeviceResult::failure(DeviceCode::DPF_DATA_WRITE_FAILED, std::to_string(count) +
                                                                            " books are more than the " +
                                                                            std::to_string(kMaxBooks) +
                                                                            " a photo frame holds");
    }
    const int chunk = std::min(kBookChunk, writer.getSectorsPerBlock());
    for (int k = 0; k < count; ++k) {
        Sptr<DpfDataFile> file = m_group->getOneFile(k);
        TESSOR_HAND_ON(hasData(*file));
        CPLOG(7, "EbooK need %d Blocks Number and EbooK sector length %d",
              ceilDivide(file->getSectorLength(), writer.getSectorsPerBlock()),
              file->getSectorLength());
        // Every book starts a block of its own.
        writer.startBlock();
        // A failed write ends the loop, so later books are not written, and the result names this
        // book.
        if (DeviceResult written = writer.write(file->getDataBuffer(), file->getSectorLength(), chunk); !written.ok()) {
            CPLOG(3, "ebook is to bigger than the space of ebook");
            return written.within(std::string("e-book ") + file->getFileName());
        }
    }
    return DeviceResult::success();
}

DeviceResult DpfCmdItem::writeFiles(AreaWriter& writer)
{
    // Files go in group order with block-sized chunks; the first file without data, or the first
    // failed write, stops the area.
    for (int k = 0; k < fileCount(); ++k) {
        Sptr<DpfDataFile> file = m_group->getOneFile(k);
        TESSOR_HAND_ON(hasData(*file));
        CPLOG(7, "Download DPF Data File %s(%s) in DataGroup %s", file->getName(), file->getFileName(),
              m_group->getName());
        TESSOR_HAND_ON(writer.write(file->getDataBuffer(), file->getSectorLength(), writer.getSectorsPerBlock())
                           .within(file->getFileName()));
    }
    return DeviceResult::success();
}

}  // namespace Tessor::usb
