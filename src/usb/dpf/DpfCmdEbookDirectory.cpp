/*
 * Builds the e-book directory in one byte buffer. The first INDEX_OFFSET bytes hold one
 * EbookEntryRecord per book, giving its number, title, logical start sector and size; the bytes
 * after them hold the chip block of every block of the e-book area as Be16 values. finish lays the
 * table out from the books group and the books area allocated before it, and stores the outcome.
 * writeFlash writes the table only if that layout succeeded. Bytes left unset stay 0xFF.
 */
#include "usb/dpf/DpfCmdEbookDirectory.h"

#include <algorithm>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/dpf/DpfDevice.h"
#include "usb/dpf/DpfLimits.h"
#include "core/CodePage.h"

namespace Tessor::usb {

namespace {

constexpr int kExtension = 4;  // ".txt"

}  // namespace

std::string DpfCmdEbookDirectory::titleOf(const std::string& path)
{
    // Drops the last four characters only when the path is longer than that; a path of four bytes
    // or fewer gives an empty title.
    std::string title = path.substr(0, path.size() > kExtension ? path.size() - kExtension : 0);
    // Both separators are searched, so host paths of either style lose their folders:
    // C:\books\Tale.txt gives Tale.
    const size_t separator = title.find_last_of("\\/");
    if (separator != std::string::npos) {
        title.erase(0, separator + 1);
    }
    return title.substr(0, CodePage::wholeCharacters(title, TITLE_SIZE));
}

bool DpfCmdEbookDirectory::setEbookAddress(int sectorsPerBlock)
{
    Sptr<DpfCmd> books = m_dpfDevice->getDpfCmd(schema::ADDRESS_BOOKS);
    const int blocks = books->getAreaBlocks();
    CPLOG(7, "%d blocks(Max Sector Number in logical space is %d) are need for EBook", blocks,
          blocks * sectorsPerBlock);
    // Two bytes per block: e.g. 300 blocks need 600 bytes, and ceilDivide gives 2 sectors.
    const int s = ceilDivide(2 * blocks, SECTOR_BYTES);
    m_indexSectors = s % SECTOR_BYTES == 0 ? s : s + 1;
    if (m_indexSectors > MAX_INDEX_SECTORS) {
        CPLOG(7, "Sectors %d is more than 20 which used to stored block index", m_indexSectors);
        return false;
    }
    // Grows the table past the entries that layOut already filled with 0xFF, to the full length
    // getSectorLength reports, so the index and any unused tail start as 0xFF.
    m_table.resize(static_cast<size_t>(getSectorLength()) * SECTOR_BYTES, 0xFF);
    for (int i = 0; i < blocks; ++i) {
        // The frame counts the block within its chip.
        const int block = books->getAreaBlock(i)->getBlockNo();
        // Index slot i holds the chip block of the area's block i, in allocation order.
        reinterpret_cast<Be16*>(m_table.data() + INDEX_OFFSET)[i].set(static_cast<uint16_t>(block));
        CPLOG(7, "Ebook BlcokAddress Number %d  BlockN0 %d", i, block);
    }
    return true;
}

schema::DeviceResult DpfCmdEbookDirectory::finish(schema::UsbDevice* device)
{
    // Kept so that writeFlash returns the same refusal instead of writing a half-built table.
    m_laidOut = layOut(sectorsPerAreaBlock(device));
    return m_laidOut;
}

schema::DeviceResult DpfCmdEbookDirectory::layOut(int perBlock)
{
    // Resets the entries on every call, so a second finish starts from 0xFF again; setEbookAddress
    // then extends the buffer.
    m_table.assign(INDEX_OFFSET, 0xFF);
    const auto refused = [](const std::string& why) {
        return schema::DeviceResult::failure(schema::DeviceCode::DPF_DATA_WRITE_FAILED, "the e-book directory: " + why);
    };
    if (!setEbookAddress(perBlock)) {
        return refused("the e-books need more block-index sectors than the directory holds");
    }
    Sptr<schema::DpfDataGroup> group = m_dpfDevice->getDataGroup(schema::ADDRESS_BOOKS);
    // No group counts as no books; then only the end entry below is written.
    const int books = group ? group->getCount() : 0;
    if (books > kMaxBooks) {
        CPLOG(3, "%d books are more than the %d a photo frame holds", books, kMaxBooks);
        return refused(std::to_string(books) + " books are more than the " + std::to_string(kMaxBooks) +
                       " a photo frame holds");
    }
    EbookEntryRecord* entries = reinterpret_cast<EbookEntryRecord*>(m_table.data());
    const int areaBlocks = m_dpfDevice->getDpfCmd(schema::ADDRESS_BOOKS)->getAreaBlocks();
    int logicalBlock = 0;
    for (int k = 0; k < books; ++k) {
        Sptr<schema::DpfDataFile> file = group->getOneFile(k);
        EbookEntryRecord& entry = entries[k];
        entry.number = static_cast<uint8_t>(k + 1);
        const std::string title = titleOf(file->getFileName());
        // A title shorter than TITLE_SIZE leaves the rest of its field 0xFF, with no terminator.
        std::memcpy(entry.title, title.data(), title.size());
        // Books start on block boundaries. With 256 sectors per block, a first book of 300 sectors
        // takes logical blocks 0 and 1, so the next book starts at sector 512.
        entry.sector.set(static_cast<uint32_t>(logicalBlock * perBlock));
        entry.size.set(static_cast<uint32_t>(file->getSize()));
        CPLOG(7, "ebook TxtAddr %d  logicBlockNo %d", logicalBlock * perBlock, logicalBlock);
        logicalBlock += ceilDivide(file->getSectorLength(), perBlock);
        // Checked after advancing, so a book that ends exactly at the area's last block is
        // accepted.
        if (logicalBlock > areaBlocks) {
            CPLOG(4, "ebook is to bigger than the space of ebook");
            return refused("the e-books are larger than the area's " + std::to_string(areaBlocks) + " blocks");
        }
    }
    // The entry after the last book carries only the next number, marking where the list ends.
    entries[books].number = static_cast<uint8_t>(books + 1);
    return schema::DeviceResult::success();
}

schema::DeviceResult DpfCmdEbookDirectory::writeFlash(schema::UsbDevice* device)
{
    if (!m_laidOut.ok()) {
        CPLOG(3, "EBook directory of device %s was refused and is not written", device->getName());
        return m_laidOut;
    }
    return DpfCmd::writeFlash(device);
}

}  // namespace Tessor::usb
