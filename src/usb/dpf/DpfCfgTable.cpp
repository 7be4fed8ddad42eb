/*
 * Builds a photo frame's one-sector configuration table and reads it back. serialize fills a
 * PhotoInfoRecord from the device's DpfConfig and area addresses, and finish puts it in m_table.
 * writeFlash writes m_table to the area's first block, and validateFlash compares a read-back
 * against it. In the other direction, the constructor hands a sector to reverseSerialize. If the
 * sector is a table, it rebuilds the e-book and photo areas from the addresses it holds, saves
 * every book and photo to files in the configuration's folders, and lists them in the
 * configuration.
 */
#include "usb/dpf/DpfCfgTable.h"

#include <algorithm>
#include <cstring>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "platform/taval/Taval.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/data/BaseAddress.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/UsbDevice.h"
#include "schema/dpf/DpfConfig.h"
#include "usb/dpf/DpfDevice.h"
#include "usb/dpf/DpfCmdEbookDirectory.h"
#include "usb/dpf/DpfLimits.h"
#include "core/HostPath.h"
#include "platform/pelt/Rgb565.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;
using schema::SystemInfo;

using schema::BaseAddress;
using schema::DpfConfig;
using schema::PHOTO_ADDRESS_T;

namespace {

constexpr int kBacklightOffset = 0x50;
constexpr int kPhotosPerZone = 128;
// The photo address table a frame can hold, in sectors.
constexpr int kMaxPhotoMapSectors = 128;
constexpr uint32_t kUnusedEntry = 0xFFFFFFFF;
constexpr uint16_t kUnusedBlock = 0xFFFF;
constexpr int kZones = 16;
// The menus of the table, in record order.
constexpr int kMenuIds[] = {0, 1, 2, 3, 4, 6, 7};
// These are debug names, one per entry of kMenuIds at the same index.
const char* const kMenuNames[] = {"MenuM0(MainMenu)",    "Menu00(L1-Clock)",        "Menu10(L1-Photo)",
                                  "Menu20(L1-Ebook))",   "Menu30(L1-Setting)",      "Menu01(L2-Clock-Display)",
                                  "Menu33(L2-Setting-Welcome)"};

// A book's title read from a device names a file of the book folder only
// without a separator (of the code page's text, so a double-byte character
// may end in the byte of "\") or a zero byte, which would end the name early.
bool namesOneFile(const std::string& title)
{
    return title.find('\0') == std::string::npos && HostPath::withSlashes(title).find('/') == std::string::npos;
}

}  // namespace

DpfCfgTable::DpfCfgTable(schema::UsbDevice* device, const unsigned char* raw)
    : DpfCmd(device, raw, schema::ADDRESS_CFG_TABLE)
{
    // Without a sector or a photo-frame device nothing is read back, and no area, file or
    // configuration entry is touched.
    if (raw == nullptr || m_dpfDevice == nullptr) {
        CPLOG(4, "%s: no table sector or no photo-frame device to read back", getName());
        return;
    }
    (void)reverseSerialize(const_cast<unsigned char*>(raw));  // the buffer shows whether it was a table
}

uint32_t DpfCfgTable::getDpfAddress(PHOTO_ADDRESS_T type)
{
    // The assert requires every address type the table names to have an area. The value stored is
    // that area's physical sector number.
    Sptr<schema::BaseAddress> address = m_dpfDevice->getDpfAddress(type);
    TESSOR_ASSERT(address);
    CPLOG(7, "address for DPF CfgTable of type %d is : %s", type, address->logData());
    return static_cast<uint32_t>(address->getPhyAddress());
}

int DpfCfgTable::serialize(void* buffer)
{
    Sptr<DpfConfig> config = m_dpfDevice->getDpfConfig();
    const schema::DpfHwControl* hw = config->getHwControl();
    const schema::DpfStateControl* state = config->getStateControl();
    CPLOG(7, "DPF Config table Size is %d", static_cast<int>(sizeof(PhotoInfoRecord)));
    PhotoInfoRecord r{};
    r.magic.set(PhotoInfoRecord::MAGIC);

    r.keyDetectMin = hw->KeyDetMin;
    r.keyDetectMax = hw->KeyDetMax;
    r.keyDetectLong = hw->KeyDetLong;
    // Example: a BackLight of 10 is stored as 10 + 0x50 = 0x5A; the sum is cut to one byte.
    r.backlight = static_cast<uint8_t>(hw->BackLight + kBacklightOffset);
    r.contrast = hw->ContrastVal;
    r.logoTime = hw->LogoVal;
    r.logoMovieFrames = hw->LogoMovieLen;
    r.jumpPictures = hw->JmpPicNum;
    r.swapPicture = hw->SwPicVal;
    r.autoShutdown = hw->AutoShutVal;
    r.idleTime.set(hw->IdleVal);
    r.beepValue.set(hw->BeepVal);
    r.resetAlarm.set(hw->RAlarmVal);
    // The year is stored modulo 100 in one byte.
    r.year = static_cast<uint8_t>(hw->clock.year % 100);
    r.month = static_cast<uint8_t>(hw->clock.month);
    r.day = static_cast<uint8_t>(hw->clock.day);
    r.hour = static_cast<uint8_t>(hw->clock.hour);
    r.minute = static_cast<uint8_t>(hw->clock.minute);
    r.levelHigh = hw->HighLevel;
    r.levelLow = hw->LowLevel;
    r.alarmLength.set(hw->AlarmLength);
    r.beepLength.set(hw->BeepLength);

    r.slideEn = state->SlideEn;
    r.autoUsbEn = state->AutoUsbEn;
    r.osdEn = state->OsdEn;
    r.alarmEn = state->AlarmEn;
    r.logoSelection = static_cast<uint8_t>(state->LogoSel);
    r.beepOn = state->BeepEn;
    r.language = static_cast<uint8_t>(state->LguageSel);
    r.watchMode = state->WatchMode;
    r.photoDirection = static_cast<uint8_t>(state->PhotoDirect);
    r.dclockMode = static_cast<uint8_t>(state->DclkMode);
    r.keyStartEn = state->KeyStartEn;
    r.keyPinType = static_cast<uint8_t>(state->KeyPinType);
    r.switchKeyUpDown = state->KeyUpDnSwEn;
    r.switchKeyWatch = state->KeyWatchSwEn;
    // Colours are converted to 16-bit RGB565 before being stored.
    r.colorCursor.set(pelt::rgb565(static_cast<uint32_t>(state->CurColour)));
    r.colorBackground.set(pelt::rgb565(static_cast<uint32_t>(state->BackColour)));
    r.colorWord.set(pelt::rgb565(static_cast<uint32_t>(state->WordColour)));

    serializeSdk(&r);
    // The menu addresses take the MENU_AREAS address types that start at ADDRESS_MENU_FIRST, and
    // the three time addresses take the types that follow them.
    for (int i = 0; i < PhotoInfoRecord::MENU_AREAS; ++i) {
        r.menuAddresses[i].set(getDpfAddress(static_cast<PHOTO_ADDRESS_T>(schema::ADDRESS_MENU_FIRST + i)));
    }
    for (int i = 0; i < 3; ++i) {
        r.timeAddresses[i].set(
            getDpfAddress(static_cast<PHOTO_ADDRESS_T>(schema::ADDRESS_MENU_FIRST + PhotoInfoRecord::MENU_AREAS + i)));
    }

    const int photos = config->getCurrentImagesCount();
    r.maxImage.set(static_cast<uint16_t>(config->getMaxImagesCount()));
    r.currentImage.set(static_cast<uint16_t>(photos));
    // The text count is one more than the number of books.
    r.totalText = static_cast<uint8_t>(config->getBooks().size() + 1);
    r.bookMarkTextNumber = PhotoInfoRecord::BOOK_MARK_TEXT_NUMBER;
    r.movieAddress.set(getDpfAddress(schema::ADDRESS_MOVIES));
    r.mapStateAddress.set(getDpfAddress(schema::ADDRESS_PHOTO_STATE));
    r.mapAddress.set(getDpfAddress(schema::ADDRESS_PHOTO_MAP));
    r.textAddress.set(getDpfAddress(schema::ADDRESS_BOOK_DIRECTORY));
    // More photos than the zones count are refused by the photo writer.
    for (int zone = 0; zone < kZones; ++zone) {
        // Example: 300 photos fill zones 0 and 1 with 128 each and zone 2 with 44, and leave every
        // later zone at 0.
        const int inZone = photos - zone * kPhotosPerZone;
        r.photoZones[zone].set(static_cast<uint16_t>(inZone <= 0 ? 0 : (inZone > kPhotosPerZone ? kPhotosPerZone : inZone)));
    }
    serializeMenu(&r);
    // Only the record's size is cleared and copied; finish clears the whole table before calling
    // this.
    std::memset(buffer, 0, sizeof r);
    std::memcpy(buffer, &r, sizeof r);
    return 0;
}

void DpfCfgTable::serializeSdk(PhotoInfoRecord* record)
{
    Sptr<DpfConfig> config = m_dpfDevice->getDpfConfig();
    for (int i = 0; i < SdkRecord::ITEMS; ++i) {
        const schema::ItemCoordinate* c = config->getCoordinate(i);
        // Each item's four bytes are its top, its top plus its WIDTH entry, its left, and its left
        // plus its HEIGHT entry, each cut to one byte.
        record->sdk[i] = SdkRecord{static_cast<uint8_t>(c->Top), static_cast<uint8_t>(c->Top + SdkRecord::WIDTH[i]),
                                   static_cast<uint8_t>(c->Left), static_cast<uint8_t>(c->Left + SdkRecord::HEIGHT[i])};
    }
}

void DpfCfgTable::serializeMenu(PhotoInfoRecord* record)
{
    const Sptr<DpfConfig> config = m_dpfDevice->getDpfConfig();
    schema::DpfMenuCfg* menus = config->getMenuCfg();
    // Menu levels are filled in kMenuIds order, so level i belongs to menu kMenuIds[i].
    for (size_t i = 0; i < sizeof kMenuIds / sizeof kMenuIds[0]; ++i) {
        const schema::DpfMenuList* list = menus->getMenuList(kMenuIds[i]);
        TESSOR_ASSERT(list);
        initMenuLevel(&record->menuLevels[i], *list);
    }
    // The main menu's level stores one less than the number of enabled items counted.
    --record->menuLevels[0].count;
}

void DpfCfgTable::initMenuLevel(MenuLevelRecord* level, const schema::DpfMenuList& list)
{
    int count = 0;
    for (const schema::DpfMenuItem& item : list.entries()) {
        // Only enabled items count, and no more than subFunctions has bytes; any later enabled
        // items are dropped.
        if (item.getState() && count < static_cast<int>(sizeof level->subFunctions)) {
            level->subFunctions[count++] = static_cast<uint8_t>(item.getSubFun());
        }
    }
    level->exitStyle = static_cast<uint8_t>(list.getStyle());
    level->count = static_cast<uint8_t>(count);
}

schema::DeviceResult DpfCfgTable::finish(schema::UsbDevice* /*device*/)
{
    // The whole table is cleared first, so any bytes the record leaves unfilled are zero on every
    // write.
    std::memset(m_table, 0, sizeof m_table);
    serialize(m_table);
    return schema::DeviceResult::success();
}

DeviceResult DpfCfgTable::writeFlash(schema::UsbDevice* device)
{
    TESSOR_HAND_ON(blocksAllocated(device));
    Sptr<schema::BaseAddress> block = getAreaBlock(0);
    // The photo-frame device is fetched again from the device passed in, so the table is built
    // from that device's current configuration.
    m_dpfDevice = device->getDpfDevice();
    TESSOR_HAND_ON(finish(device));
    CPLOG(7, "Download DPF Config table %s to Flash at %s", getName(), block->logData());
    if (device->writeFlashSectors(block, 1, m_table) != 0) {
        CPLOG(3, "DPF Config Table of device %s write to FLASH failed", device->getName());
        return device->failed(DeviceCode::DPF_DATA_WRITE_FAILED, "writing the table");
    }
    SystemInfo::debugBuffer(m_table, SECTOR_BYTES, "DPF Config Table Raw Data");
    debug();
    return DeviceResult::success();
}

DeviceResult DpfCfgTable::validateFlash(schema::UsbDevice* device)
{
    TESSOR_HAND_ON(blocksAllocated(device));
    const unsigned char* sector = device->readFlashSectors(getAreaBlock(0), 1);
    if (sector == nullptr) {
        CPLOG(3, "DPF Config Table of device %s read from FLASH failed", device->getName());
        return device->failed(DeviceCode::DPF_DATA_WRITE_FAILED, "reading the table back");
    }
    // m_table holds whichever came last: the table finish built or the sector reverseSerialize
    // copied. The check compares against that.
    if (std::memcmp(sector, m_table, SECTOR_BYTES) != 0) {
        CPLOG(3, "DPF Config Table validate failed");
        SystemInfo::debugBuffer(sector, SECTOR_BYTES, "Read out Config Table");
        return DeviceResult::failure(DeviceCode::DPF_DATA_WRITE_FAILED,
                                     "the table read back differs from the one written");
    }
    CPLOG(5, "DPF Config Table validate OK!");
    return DeviceResult::success();
}

int DpfCfgTable::reverseSerialize(void* sector)
{
    CPLOG(7, "%s reverse serialization.....", getName());
    TESSOR_ASSERT(m_dpfDevice != nullptr && m_dpfDevice->getDpfConfig());
    PhotoInfoRecord record;
    // The sector goes into a local record first, and m_table is replaced only once the record is
    // known to be a table.
    std::memcpy(&record, sector, sizeof record);
    if (!record.isTable()) {
        CPLOG(3, "%s: the sector holds no photo-frame configuration table", getName());
        return -1;
    }
    std::memset(m_table, 0, sizeof m_table);
    std::memcpy(m_table, sector, SECTOR_BYTES);
    // Books are read before photos, and the first failure returns -1. Areas, files and
    // configuration entries changed before that point stay changed.
    if (!reversalSerializeEBooks(record) || !reversalSerializePhotos(record)) {
        return -1;
    }
    CPLOG(7, "reverse serialization finished");
    return 0;
}

bool DpfCfgTable::reversalSerializeEBooks(const PhotoInfoRecord& record)
{
    const schema::DiskInfo& disk = *m_device->getDiskInfo();
    const uint32_t at = record.textAddress.get();
    // The directory's first sector must lie on the device before anything is read or any area is
    // set.
    if (!onDevice(at, 1)) {
        CPLOG(3, "EBook Directory at sector %u lies past the device", at);
        return false;
    }
    // The directory area becomes the block holding that one sector, replacing any area the device
    // had for this type.
    setArea(schema::ADDRESS_BOOK_DIRECTORY, blocksCovering(at, 1));
    // Entries fill the sectors before INDEX_OFFSET, and the block index follows them.
    constexpr int kEntrySectors = DpfCmdEbookDirectory::INDEX_OFFSET / SECTOR_BYTES;
    // The directory's block holds no more sectors than its pages that exist.
    const int sectors = std::min(kEntrySectors + DpfCmdEbookDirectory::MAX_INDEX_SECTORS,
                                 sectorsPerAreaBlock(m_device) - static_cast<int>(at % disk.getSectorsPerBlock()));
    // A directory lies in one block and holds its entries whole.
    if (sectors < kEntrySectors) {
        CPLOG(3, "EBook Directory at sector %u leaves %d sectors of its block for %d sectors of entries", at,
              sectors, kEntrySectors);
        return false;
    }
    // The read starts at the directory's own sector, not at its block start. Example: with 256
    // sectors per block and the directory at sector 1030, 1030 % 256 = 6 leaves 250 sectors, so at
    // most 250 are read from sector 6 of block 4.
    const unsigned char* read = m_device->readFlashSectors(sectorAt(at), sectors);
    if (read == nullptr) {
        CPLOG(3, "read EBook Directory failed");
        return false;
    }
    // The directory bytes are kept in their own vector for the index and entry parsing below.
    const std::vector<unsigned char> directory(read, read + static_cast<size_t>(sectors) * SECTOR_BYTES);

    // The index counts blocks within the directory's chip.
    const int chipStart = sectorAt(at)->getChipNo() * disk.getBlocksPerChip();
    const Be16* index = reinterpret_cast<const Be16*>(directory.data() + DpfCmdEbookDirectory::INDEX_OFFSET);
    const size_t indexEntries = (directory.size() - DpfCmdEbookDirectory::INDEX_OFFSET) / sizeof(Be16);
    std::vector<int> blocks;
    // The index ends at the first kUnusedBlock entry or at the end of the bytes read. Example: on
    // chip 1 with 1024 blocks per chip, entry 5 names device block 1029.
    for (size_t i = 0; i < indexEntries && index[i].get() != kUnusedBlock; ++i) {
        const int block = chipStart + index[i].get();
        // Every book block must start on the device, and the first one that does not ends the
        // read.
        if (!onDevice(int64_t(block) * disk.getSectorsPerBlock(), 1)) {
            CPLOG(3, "EBook block %d lies past the device", block);
            return false;
        }
        blocks.push_back(block);
    }
    // The book area's blocks are set in index order.
    setArea(schema::ADDRESS_BOOKS, blocks);
    CPLOG(7, "Total %d blocks are allocated for EBooks", static_cast<int>(blocks.size()));

    Sptr<DpfConfig> config = m_dpfDevice->getDpfConfig();
    // Books are cleared before any are read, so a failure part way leaves only the books saved up
    // to that point.
    config->clearAllBooks();
    const EbookEntryRecord* entries = reinterpret_cast<const EbookEntryRecord*>(directory.data());
    // Entries start at the directory's first byte. The list ends at kMaxBooks or at the first
    // entry whose sector is kUnusedEntry.
    for (int k = 0; k < kMaxBooks && entries[k].sector.get() != kUnusedEntry; ++k) {
        const EbookEntryRecord& entry = entries[k];
        // The title runs up to its first 0xFF byte, or for all TITLE_SIZE bytes if there is none.
        const std::string title(entry.title, std::find(entry.title, entry.title + EbookEntryRecord::TITLE_SIZE, '\xFF'));
        if (!namesOneFile(title)) {
            CPLOG(3, "EBook %d : its title names no file of the book folder", k);
            return false;
        }
        const int64_t size = entry.size.get();
        // A book's sector is counted within the book area, and its byte size is rounded up to
        // whole sectors, so 1000 bytes read 2 sectors.
        const std::optional<std::vector<unsigned char>> book =
            readArea(schema::ADDRESS_BOOKS, static_cast<int>(entry.sector.get()),
                     static_cast<int>(ceilDivide(size, SECTOR_BYTES)));
        if (!book) {
            CPLOG(3, "read EBook %d : %s failed", k, title.c_str());
            return false;
        }
        const std::string path = DpfConfig::pathIn(config->getHome4EBook(), title + ".txt");
        // Only size bytes are saved, so the padding of the last sector is left out of the file.
        if (!saveFile(path, *book, static_cast<int>(size))) {
            CPLOG(3, "Write EBook %d : %s failed", k, title.c_str());
            return false;
        }
        config->addBook(path);
    }
    return true;
}

bool DpfCfgTable::reversalSerializePhotos(const PhotoInfoRecord& record)
{
    const uint32_t stateAt = record.mapStateAddress.get();
    // Each photo takes four bytes, so 200 photos need 800 bytes, rounded up to 2 sectors. The
    // 128-sector limit allows up to 16384 photos.
    const int mapSectors = ceilDivide(4 * record.maxImage.get(), SECTOR_BYTES);
    if (mapSectors > kMaxPhotoMapSectors) {
        CPLOG(3, "too many photos which stored are out of range : %d", record.maxImage.get());
        return false;
    }
    const uint32_t mapAt = record.mapAddress.get();
    // Both the state sector and the whole address table must lie on the device.
    if (!onDevice(stateAt, 1) || !onDevice(mapAt, mapSectors)) {
        CPLOG(3, "Photo state at sector %u or address table at sector %u lies past the device", stateAt, mapAt);
        return false;
    }
    setArea(schema::ADDRESS_PHOTO_STATE, blocksCovering(stateAt, 1));
    setArea(schema::ADDRESS_PHOTO_MAP, blocksCovering(mapAt, mapSectors));
    std::vector<uint32_t> slots;
    // With a maxImage of 0 there is no table to read, so no slots are found.
    if (mapSectors > 0) {
        const unsigned char* read = m_device->readFlashSectors(sectorAt(mapAt), mapSectors);
        if (read == nullptr) {
            CPLOG(3, "read Photo Address Table failed");
            return false;
        }
        const Be32* entries = reinterpret_cast<const Be32*>(read);
        // Slots end at the first entry that is 0 or kUnusedEntry, or at the table's end. Each slot
        // must leave room for kPhotoSectors sectors on the device.
        for (int j = 0; j < mapSectors * SECTOR_BYTES / 4 && entries[j].get() != 0 && entries[j].get() != kUnusedEntry;
             ++j) {
            if (!onDevice(entries[j].get(), kPhotoSectors)) {
                CPLOG(3, "Photo %d at sector %u lies past the device", j, entries[j].get());
                return false;
            }
            slots.push_back(entries[j].get());
        }
    }
    std::vector<int> blocks;
    for (const uint32_t slot : slots) {
        for (const int block : blocksCovering(slot, kPhotoSectors)) {
            // Only a block equal to the last one added is skipped, so photos laid out in order
            // list each block once; a block that reappears later is added again.
            if (blocks.empty() || blocks.back() != block) {
                blocks.push_back(block);
            }
        }
    }
    setArea(schema::ADDRESS_PHOTOS, blocks);
    Sptr<DpfCmd> area = m_dpfDevice->getDpfCmd(schema::ADDRESS_PHOTOS);
    // Logs the photo area just set, as read back through the device.
    for (int i = 0; i < area->getAreaBlocks(); ++i) {
        CPLOG(7, "No %d Address %s are allocated for Photos", i, area->getAreaBlock(i)->logData());
    }

    Sptr<DpfConfig> config = m_dpfDevice->getDpfConfig();
    // Photos are cleared before reading. currentImage photos are read, and a photo with no slot in
    // the table fails the read.
    config->clearAllPhotos();
    const int photos = record.currentImage.get();
    for (int j = 0; j < photos; ++j) {
        const unsigned char* read =
            j < static_cast<int>(slots.size()) ? m_device->readFlashSectors(sectorAt(slots[j]), kPhotoSectors) : nullptr;
        if (read == nullptr) {
            CPLOG(3, "read Photo %d failed", j);
            return false;
        }
        const std::vector<unsigned char> photo(read, read + kPhotoSectors * SECTOR_BYTES);
        // Files are named Photo_0.img, Photo_1.img and so on, in slot order, and each is
        // kPhotoSectors sectors long.
        const std::string path = DpfConfig::pathIn(config->getHome4Photo(), "Photo_" + std::to_string(j) + ".img");
        if (!saveFile(path, photo, static_cast<int>(photo.size()))) {
            CPLOG(3, "Write Photo %d (%s) failed", j, path.c_str());
            return false;
        }
        config->addPhoto(path);
    }
    return true;
}

Sptr<BaseAddress> DpfCfgTable::sectorAt(uint32_t sector) const
{
    const schema::DiskInfo& disk = *m_device->getDiskInfo();
    const int perBlock = disk.getSectorsPerBlock();
    // Example: sector 1000 with 256 sectors per block and 4 per page gives block 3 and sector 232
    // within it, which is page 58, sector 0.
    const int inBlock = static_cast<int>(sector % static_cast<uint32_t>(perBlock));
    return Sptr<BaseAddress>(new BaseAddress(m_device, static_cast<int>(sector / static_cast<uint32_t>(perBlock)),
                                             inBlock / disk.getSectorsPerPage(), inBlock % disk.getSectorsPerPage()));
}

std::vector<int> DpfCfgTable::blocksCovering(uint32_t sector, int sectors) const
{
    const int64_t perBlock = m_device->getDiskInfo()->getSectorsPerBlock();
    std::vector<int> blocks;
    // A count below 1 is taken as 1. Example: sector 250 and 10 sectors with 256 per block cover
    // sectors 250 to 259, so blocks 0 and 1.
    for (int64_t block = sector / perBlock; block <= (sector + std::max(sectors, 1) - 1) / perBlock; ++block) {
        blocks.push_back(static_cast<int>(block));
    }
    return blocks;
}

bool DpfCfgTable::onDevice(int64_t sector, int sectors) const
{
    // A count below 1 is taken as 1. Example: on a device of 1000 sectors, sector 990 with 10
    // sectors fits, but sector 991 with 10 does not.
    return sector + std::max(sectors, 1) <= m_device->getDiskInfo()->getTotalSectors();
}

void DpfCfgTable::setArea(PHOTO_ADDRESS_T type, const std::vector<int>& blocks)
{
    // A container of the area's blocks, as the block bitmap hands them out.
    Sptr<BaseAddress> area(new BaseAddress(m_device, 0, 0, 0));
    for (const int block : blocks) {
        area->addData(Sptr<BaseAddress>(new BaseAddress(m_device, block, 0, 0)));
    }
    // This replaces the device's area for the type; each block is held as a block-start address
    // with page and sector 0.
    m_dpfDevice->setDpfAddress(type, area);
}

std::optional<std::vector<unsigned char>> DpfCfgTable::readArea(PHOTO_ADDRESS_T type, int sector, int count)
{
    Sptr<DpfCmd> area = m_dpfDevice->getDpfCmd(type);
    const int perBlock = sectorsPerAreaBlock(m_device);
    // The requested range must fit within the area's blocks, counted at sectorsPerAreaBlock
    // sectors each.
    if (sector < 0 || count < 0 || int64_t(sector) + count > int64_t(area->getAreaBlocks()) * perBlock) {
        return std::nullopt;
    }
    std::vector<unsigned char> out(static_cast<size_t>(count) * SECTOR_BYTES);
    for (int done = 0; done < count;) {
        const int at = sector + done;
        // Pieces never cross an area block and are at most kBookChunk sectors long. Example: with
        // 128 sectors per block, sector 120 and a count of 20 read 8 sectors from the end of area
        // block 0, then 12 from the start of area block 1.
        const int n = std::min({count - done, perBlock - at % perBlock, kBookChunk});
        const unsigned char* read =
            m_device->readFlashSectors(sectorAt(static_cast<uint32_t>(area->getAreaBlock(at / perBlock)->getPhyAddress() + at % perBlock)), n);
        if (read == nullptr) {
            return std::nullopt;
        }
        std::memcpy(out.data() + static_cast<size_t>(done) * SECTOR_BYTES, read, static_cast<size_t>(n) * SECTOR_BYTES);
        done += n;
    }
    return out;
}

bool DpfCfgTable::saveFile(const std::string& path, const std::vector<unsigned char>& bytes, int size)
{
    static const unsigned char kEmpty = 0;
    // An empty vector still passes a valid pointer. The file counts as saved only when all size
    // bytes were written.
    return usbWriteFile(HostPath::toHost(path).c_str(), bytes.empty() ? &kEmpty : bytes.data(), size, 0) == size;
}

void DpfCfgTable::debug()
{
    PhotoInfoRecord r;
    // The debug output reads m_table, so it shows the table as last built or read back.
    std::memcpy(&r, m_table, sizeof r);
    SystemInfo::debug("\t\t Max Image : %d\t Current Image : %d\n", r.maxImage.get(), r.currentImage.get());
    SystemInfo::debug("\t\t Total Text : %d\t Book Mark Text Number : %d\t Cursor : %u\n", r.totalText,
                      r.bookMarkTextNumber, r.cursor.get());
    SystemInfo::debug("\t\t Photo Address : %u\t Movie Image Address : %u\n", r.photoAddress.get(),
                      r.movieAddress.get());
    SystemInfo::debug("\t\t Map State Address : %u\t Map Address : %u\t Text Address : %u\n",
                      r.mapStateAddress.get(), r.mapAddress.get(), r.textAddress.get());
    for (int zone = 0; zone < kZones; ++zone) {
        SystemInfo::debug("\t\t Photo %d exist in Zone %d\n", r.photoZones[zone].get(), zone);
    }
    SystemInfo::debug("\t\t CTRL info\n\t\t\t Color : Cursor : %d\t BackGround :%d\t Word : %d\n",
                      r.colorCursor.get(), r.colorBackground.get(), r.colorWord.get());
    for (size_t i = 0; i < sizeof kMenuIds / sizeof kMenuIds[0]; ++i) {
        const MenuLevelRecord& level = r.menuLevels[i];
        SystemInfo::debug("\t\t Menu %s\n\t\t\t Exit Style : %s\t Items : %d\n", kMenuNames[i],
                          level.exitStyle != 0 ? "To Photo" : "To Upper", level.count);
    }
    SystemInfo::debugBuffer(m_table, SECTOR_BYTES, "DPF Config Table");
    SystemInfo::debugOut("DPF Config Table Debug Info :");
}

}  // namespace Tessor::usb
