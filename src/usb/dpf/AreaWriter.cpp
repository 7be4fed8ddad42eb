/*
 * Writes a stream of sectors into an area's blocks, tracking a cursor made of an area block index
 * and a sector within that block. seek and startBlock move the cursor. write advances it by what
 * it wrote, so successive writes follow one another. getAreaBlock maps each index to its physical
 * block.
 */
#include "usb/dpf/AreaWriter.h"

#include <algorithm>
#include <string>

#include "core/Sector.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/dpf/DpfCmd.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

AreaWriter::AreaWriter(schema::UsbDevice* device, DpfCmd* area)
    : m_device(device), m_area(area), m_sectorsPerBlock(DpfCmd::sectorsPerAreaBlock(device))
{
}

void AreaWriter::seek(int block, int sector)
{
    m_block = block;
    m_sector = sector;
}

void AreaWriter::startBlock()
{
    // At a block start nothing moves, so calling this twice never skips a block.
    if (m_sector != 0) {
        seek(m_block + 1, 0);
    }
}

DeviceResult AreaWriter::write(const unsigned char* data, int sectors, int chunk)
{
    while (sectors > 0) {
        // A block filled by the previous write is left only here, once more data arrives.
        if (m_sector >= m_sectorsPerBlock) {
            seek(m_block + 1, 0);
        }
        Sptr<schema::BaseAddress> block = m_area->getAreaBlock(m_block);
        // An index past the area's block list yields an empty block. Sectors already written by
        // this call stay written.
        if (!block) {
            CPLOG(3, "%s of device %s needs more than the %d blocks of its area", m_area->getName(),
                  m_device->getName(), m_area->getAreaBlocks());
            return DeviceResult::failure(DeviceCode::DPF_DATA_WRITE_FAILED, "the data need more than the area's " +
                                                                               std::to_string(m_area->getAreaBlocks()) +
                                                                               " blocks");
        }
        // Example: with 64 sectors per block, the cursor at 60, 10 sectors and a chunk of 8, the
        // first write of 4 sectors ends the block. The cursor then moves on and the remaining 6 go
        // to sector 0 of the next block.
        const int n = std::min({sectors, chunk, m_sectorsPerBlock - m_sector});
        const int sector = block->getPhyAddress() + m_sector;
        CPLOG(7, "%s to Flash at %d  nWriteSecLength %d", m_area->getName(), sector, n);
        if (m_device->writeFlashSectors(block->getChipNo(), sector, n, data) != 0) {
            CPLOG(3, "%s of device %s write to flash failed", m_area->getName(), m_device->getName());
            return m_device->failed(DeviceCode::DPF_DATA_WRITE_FAILED,
                                    "block " + std::to_string(m_block) + " of the area");
        }
        // The data pointer advances SECTOR_BYTES bytes for each sector just written.
        data += static_cast<long>(n) * SECTOR_BYTES;
        sectors -= n;
        m_sector += n;
    }
    return DeviceResult::success();
}

}  // namespace Tessor::usb
