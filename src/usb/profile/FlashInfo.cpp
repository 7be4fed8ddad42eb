/*
 * Holds what flash identification found and renders it two ways: as a DiskInfo geometry, or as
 * text naming the table entry for a failure's cause.
 */
#include "usb/profile/FlashInfo.h"

#include <cstring>
#include <string>

#include "schema/data/DiskInfo.h"

namespace Tessor::usb {

FlashInfo::FlashInfo() : m_chipsPerDisk(0), m_dualChannel(false), m_dualDie(false)
{
    // Zeroing leaves PartNumber empty and every count 0 until a table entry is decoded into it.
    memset(&m_chipInfo, 0, sizeof m_chipInfo);
}

Sptr<Tessor::schema::DiskInfo> FlashInfo::getDiskInfo() const
{
    return Sptr<Tessor::schema::DiskInfo>(new Tessor::schema::DiskInfo(
        m_chipsPerDisk, m_chipInfo.BlockPerChip, m_chipInfo.PagePerBlock, m_chipInfo.SectorPerPage));
}

std::string FlashInfo::tableEntryText() const
{
    // strnlen stops at the field's end, so a part number that fills the field without a terminator
    // is cut at the field size.
    const std::string part(m_chipInfo.PartNumber, strnlen(m_chipInfo.PartNumber, sizeof m_chipInfo.PartNumber));
    // With entry ABCD, 2 chips and 4096 x 256 x 16 this gives "flash-chip table entry [ABCD]
    // <part> gives 2 chips x 4096 blocks x 256 pages x 16 sectors"; one chip drops the plural.
    return "flash-chip table entry [" + m_flashId + "] " + part + " gives " + std::to_string(m_chipsPerDisk) + " chip" +
           (m_chipsPerDisk == 1 ? "" : "s") + " x " + std::to_string(m_chipInfo.BlockPerChip) + " blocks x " +
           std::to_string(m_chipInfo.PagePerBlock) + " pages x " + std::to_string(m_chipInfo.SectorPerPage) +
           " sectors";
}

}  // namespace Tessor::usb
