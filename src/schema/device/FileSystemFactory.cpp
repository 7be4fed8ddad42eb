/*
 * Formats a device's partitions one after another over its logical sectors. A CD-ROM unit gets an
 * ISO image copied in. Every other unit gets an optional MBR, a boot sector with FAT32's reserved
 * sectors, its FATs and a root directory, each written and then read back and compared.
 * m_currentSector moves on by each partition's capacity, so units must come in disk order,
 * starting from index 0. One scratch buffer, m_work, carries every write and compare. Failures
 * carry a device code and name the sectors involved.
 */
#include "schema/device/FileSystemFactory.h"

#include <algorithm>
#include <cstring>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "platform/taval/Taval.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "schema/device/VolumeLabel.h"
#include "core/HostPath.h"

namespace Tessor::schema {

namespace {

constexpr uint8_t kActive = 0x80;
constexpr uint32_t kCdromPiece = 65536;
constexpr int kFsInfoSector = 1;
constexpr int kSignatureSector = 2;
constexpr int kBackupBootSector = 6;
constexpr int kBootCodeSector = 12;
constexpr int kBackupCopies = 3;  // sectors 0..2 again at 6..8

// " at logical sectors F..L", as the failures name where they happened.
std::string sectorsText(uint32_t first, int count)
{
    // Example: first 100 with count 3 gives " at logical sectors 100..102", and count 1 gives " at
    // logical sector 100".
    return " at logical sector" + (count == 1 ? " " + std::to_string(first)
                                              : "s " + std::to_string(first) + ".." +
                                                    std::to_string(first + uint32_t(count) - 1));
}

const uint8_t* mbrTemplate()
{
    static const struct Sector {
        uint8_t bytes[SECTOR_BYTES];
        Sector() { makeBootProgram(bytes, 0, "USB boot error\r\n", false); }
    } sector;
    return sector.bytes;
}

}  // namespace

FileSystemFactory::FileSystemFactory(UsbDevice* device) : m_device(device) { init(); }

// Called by the constructor and for each index-0 partition, so every device's layout starts at
// logical sector 0 with empty buffers.
int FileSystemFactory::init()
{
    m_currentSector = 0;
    m_hiddenSectors = 0;
    std::memset(m_mbr, 0, sizeof m_mbr);
    std::memset(m_dbr, 0, sizeof m_dbr);
    std::memset(m_fatHead, 0, sizeof m_fatHead);
    std::memset(m_rootHead, 0, sizeof m_rootHead);
    std::memset(m_work, 0, sizeof m_work);
    m_part = Sptr<PartInfo>();
    return 0;
}

// refused() reports through the device's failed() and is used when a device read or write fails.
// failure() builds the result itself and is used for ISO file problems.
DeviceResult FileSystemFactory::refused(int code, const std::string& why) const
{
    CPLOG(3, "%s", why.c_str());
    return m_device->failed(code, why);
}

DeviceResult FileSystemFactory::failure(int code, const std::string& why)
{
    CPLOG(3, "%s", why.c_str());
    return DeviceResult::failure(code, why);
}

const char* FileSystemFactory::name() const { return m_device != nullptr ? m_device->getName() : "NULL"; }

// Stops at the first failure and names its partition: a failure in index 2 comes back within
// "partition 2".
DeviceResult FileSystemFactory::formatAllPartition(const std::vector<Sptr<PartInfo>>& units)
{
    for (const Sptr<PartInfo>& part : units) {
        if (const DeviceResult formatted = formatOnePartition(part); !formatted.ok()) {
            CPLOG(3, "%s format No.%d partition failed", name(), part->getPartitionIndex());
            return formatted.within("partition " + std::to_string(part->getPartitionIndex()));
        }
    }
    return DeviceResult::success();
}

DeviceResult FileSystemFactory::formatOnePartition(const Sptr<PartInfo>& part)
{
    if (part->getPartitionIndex() == 0) {
        init();
    }
    m_part = part;
    // Without an MBR, the boot sector is the unit's first sector. buildMBR raises this value
    // before buildDBR reads it.
    m_hiddenSectors = 0;
    std::memset(m_work, 0, sizeof m_work);
    const int type = part->getFileSystemType();
    if (type == 0xFE) {
        const DeviceResult built = buildCdromPartition();
        // The position moves past the unit whether or not its image was written.
        m_currentSector += static_cast<uint32_t>(part->getCapacity());
        return built;
    }
    if (part->getIsLocalDisk()) {
        TESSOR_HAND_ON(buildMBR());
    }
    // The order matters: buildDBR sets m_bootSector and m_params, buildFAT derives
    // m_firstFatSector from them, and buildRootDirectory places the root after the FATs.
    TESSOR_HAND_ON(buildDBR());
    CPLOG(7, "buildDBR for %s success ", name());
    TESSOR_HAND_ON(buildFAT());
    CPLOG(7, "buildFAT for %s success ", name());
    TESSOR_HAND_ON(buildRootDirectory());
    CPLOG(7, "buildRootDirectory for %s success ", name());
    CPLOG(7, "partition for %s high format OK!", name());
    m_currentSector += static_cast<uint32_t>(part->getCapacity());
    m_hiddenSectors = 0;
    return DeviceResult::success();
}

DeviceResult FileSystemFactory::buildMBR()
{
    std::memcpy(m_mbr, mbrTemplate(), SECTOR_BYTES);
    // The MBR takes the range's first sector, and the boot sector follows MBR_HIDDEN_SECTORS
    // later.
    m_hiddenSectors = PartInfo::MBR_HIDDEN_SECTORS;
    auto& mbr = *reinterpret_cast<MasterBootRecord*>(m_mbr);
    const uint32_t capacity = static_cast<uint32_t>(m_part->getCapacity());
    const int type = m_part->getFileSystemType();
    const uint32_t sectorsPerTrack = type == FatParameters::FAT12 ? 32 : 63;
    std::memset(mbr.entry, 0, sizeof mbr.entry);
    PartitionEntry& e = mbr.entry[0];
    e.status = kActive;
    e.startHead = 1;
    e.startSectorCylinder[0] = 1;
    e.startSectorCylinder[1] = 0;
    e.type = static_cast<uint8_t>(type);
    // The end head is capped at 254. The entry counts the capacity less the hidden sectors,
    // starting just after them.
    e.endHead = static_cast<uint8_t>(std::min<uint32_t>(capacity / 1024 / sectorsPerTrack, 254));
    e.endSectorCylinder[0] = static_cast<uint8_t>(0xC0 + sectorsPerTrack);
    e.endSectorCylinder[1] = 0xFF;
    e.firstSector.set(m_hiddenSectors);
    e.sectorCount.set(capacity - m_hiddenSectors);
    int signature = 0;
    SystemInfo::getGlobalUniqueID(&signature);
    mbr.diskSignature.set(static_cast<uint32_t>(signature));
    CPLOG(7, "MBR =%x,", signature);
    // Only the MBR is written without the read-back compare that the other pieces get.
    if (m_device->writeLogicalSectors(m_currentSector, 1, m_mbr) != 0) {
        return refused(DeviceCode::MBR_BUILD_FAILED,
                       "Write MBR for disk " + std::string(name()) + " failed" + sectorsText(m_currentSector, 1));
    }
    return DeviceResult::success();
}

DeviceResult FileSystemFactory::buildDBR()
{
    std::memset(m_work, 0, sizeof m_work);
    // Kept in m_params, where the FAT, the root directory and validate() take their sizes from it.
    m_params = Sptr<FileSystemDbr>(new FileSystemDbr(m_part, m_hiddenSectors));
    std::memcpy(m_dbr, m_params->getResult(), SECTOR_BYTES);
    CPLOG(7,
          "DBR params: SectorsPerCluster :%d\tSectorsPerFat :%d\tFAT :%d\tRootDirectoryCount :%d\t"
          "ReseveredSectorCount :%d",
          m_params->getSectorsPerCluster(), static_cast<int>(m_params->getSectorsPerFat()),
          m_params->getFatCount(), m_params->getRootDirectorySectorCount(), m_params->getReservedSectorsCount());
    m_bootSector = m_currentSector + m_hiddenSectors;
    CPLOG(7, "DBR start sector : %d", m_bootSector);
    CPLOG(7, "DBR start sector : %d", m_currentSector);
    // writeChecked writes from m_work and compares against it, so the image goes there first.
    std::memcpy(m_work, m_dbr, SECTOR_BYTES);
    TESSOR_HAND_ON(writeChecked({DeviceCode::DBR_BUILD_FAILED, "DBR"}, m_bootSector, 1));
    return m_params->getParameters().type == FatParameters::FAT32 ? writeFat32Reserved() : DeviceResult::success();
}

// The boot sector names sector 1 for the file-system information and sector
// 6 for its backup; a FAT32 volume has room for both in its reserved area.
DeviceResult FileSystemFactory::writeFat32Reserved()
{
    const int reserved = m_params->getReservedSectorsCount();
    // Needs more than 12 reserved sectors so that sector 12 falls inside. compute() gives 32 only
    // to FAT32 volumes over 65535 sectors; smaller ones have 8 and get only the boot sector.
    if (reserved <= kBootCodeSector) {
        return DeviceResult::success();
    }
    // m_work must hold all `reserved` sectors at once.
    std::memset(m_work, 0, size_t(reserved) * SECTOR_BYTES);
    uint8_t* sector = m_work;
    std::memcpy(sector, m_dbr, SECTOR_BYTES);
    auto& info = *reinterpret_cast<FsInfoSector*>(sector + kFsInfoSector * SECTOR_BYTES);
    std::memcpy(info.leadSignature, "RRaA", 4);
    std::memcpy(info.structSignature, "rrAa", 4);
    info.freeClusters.set(0xFFFFFFFF);
    info.nextFree.set(0xFFFFFFFF);
    const uint8_t trail[4] = {0x00, 0x00, 0x55, 0xAA};
    std::memcpy(info.trailSignature, trail, 4);
    for (int s : {kSignatureSector, kBootCodeSector}) {
        sector[s * SECTOR_BYTES + SECTOR_BYTES - 2] = 0x55;
        sector[s * SECTOR_BYTES + SECTOR_BYTES - 1] = 0xAA;
    }
    // Area sectors 0..2 (the boot sector, the information sector and the signature sector) are
    // copied to 6..8 as the backup.
    std::memcpy(sector + kBackupBootSector * SECTOR_BYTES, sector, size_t(kBackupCopies) * SECTOR_BYTES);
    // Sector 0 is written and checked already.
    std::memmove(m_work, m_work + SECTOR_BYTES, size_t(reserved - 1) * SECTOR_BYTES);
    // After the shift, m_work starts at area sector 1: with 32 reserved sectors, 31 are written at
    // m_bootSector + 1 through + 31.
    return writeChecked({DeviceCode::DBR_BUILD_FAILED, "reserved sectors"}, m_bootSector + 1, reserved - 1);
}

DeviceResult FileSystemFactory::buildFAT()
{
    std::memset(m_fatHead, 0, sizeof m_fatHead);
    const int type = m_params->getParameters().type;
    // FAT[0] carries the boot sector's media byte on every FAT type.
    static const uint8_t kFat12[] = {0xF8, 0xFF, 0xFF};
    static const uint8_t kFat16[] = {0xF8, 0xFF, 0xFF, 0xFF};
    static const uint8_t kFat32[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};
    // Only the first FAT sector carries these entries; region() writes the rest as zeros.
    if (type == FatParameters::FAT12) {
        std::memcpy(m_fatHead, kFat12, sizeof kFat12);
    } else if (type == FatParameters::FAT16) {
        std::memcpy(m_fatHead, kFat16, sizeof kFat16);
    } else {
        std::memcpy(m_fatHead, kFat32, sizeof kFat32);
    }
    // With boot sector B and 32 reserved sectors, FAT 1 starts at B + 32 and FAT 2 at B + 32 +
    // sectorsPerFat.
    m_firstFatSector = m_bootSector + m_params->getReservedSectorsCount();
    TESSOR_HAND_ON(writeFat(0));
    // The second copy is written only when the count is 2.
    return m_params->getFatCount() == 2 ? writeFat(1) : DeviceResult::success();
}

DeviceResult FileSystemFactory::writeFat(int number)
{
    const uint32_t sectors = static_cast<uint32_t>(m_params->getSectorsPerFat());
    return writeRegion({DeviceCode::FAT_BUILD_FAILED, "FAT " + std::to_string(number + 1)},
                       m_firstFatSector + uint32_t(number) * sectors, sectors, m_fatHead);
}

DeviceResult FileSystemFactory::buildRootDirectory()
{
    std::memset(m_work, 0, sizeof m_work);
    std::memset(m_rootHead, 0, sizeof m_rootHead);
    const VolumeLabel label(m_part->getVolumeLabel());
    (void)createRootDir(m_rootHead, label.empty() ? "" : label.field().c_str());  // it only fills the sector
    m_rootSector = m_firstFatSector + uint32_t(m_params->getFatCount()) * uint32_t(m_params->getSectorsPerFat());
    uint32_t sectors = m_params->getRootDirectorySectorCount();
    // Example: 32 root sectors and 64 sectors per cluster write 64 sectors. On FAT32 the data area
    // starts right after the FATs.
    if (m_params->getParameters().type == FatParameters::FAT32) {
        // The root is cluster 2: all of it must read as empty entries.
        sectors = std::max<uint32_t>(sectors, m_params->getSectorsPerCluster());
    }
    return writeRegion({DeviceCode::ROOT_DIR_BUILD_FAILED, "ROOT directory"}, m_rootSector, sectors, m_rootHead);
}

DeviceResult FileSystemFactory::buildCdromPartition()
{
    // The cases in order: no image in a user run keeps the unit as it is; no image otherwise
    // fails; an unreadable file fails; an empty file succeeds without writing; a file larger than
    // the unit fails; anything else is copied.
    if (m_part->getCopyPath().empty() && UsbConfiguration::instance()->getCurrentFunction() == FUNCTION_USER) {
        // A user run takes no low format: the unit still holds the image the
        // factory wrote, and given none it keeps that one.
        CPLOG(4, "No ISO file is given for the CD-ROM unit of %s: it keeps the image it holds", name());
        return DeviceResult::success();
    }
    if (m_part->getCopyPath().empty()) {
        return failure(DeviceCode::CDROM_BUILD_FAILED,
                       "build CDROM partition failed on disk " + std::string(name()) +
                           ": no ISO image is set for this CD-ROM unit (a CD-ROM partition takes the image its "
                           "CopyPath names; the hidden unit of an encrypted partition has none)");
    }
    const std::string path = HostPath::toHost(m_part->getCopyPath());
    const int size = usbGetFileSize(path.c_str());
    CPLOG(7, "Current Write CD-Rom start Sector at %d ", m_currentSector);
    if (size < 0) {
        return failure(DeviceCode::CDROM_BUILD_FAILED,
                       "build CDROM partition failed on disk " + std::string(name()) + ": ISO file " + path +
                           " cannot be read");
    }
    if (size == 0) {
        CPLOG(4, "ISO file %s is empty: the CD-ROM unit of %s stays unwritten", path.c_str(), name());
        return DeviceResult::success();
    }
    if (uint64_t(size) > uint64_t(m_part->getCapacity()) * SECTOR_BYTES) {
        return failure(DeviceCode::CDROM_BUILD_FAILED,
                       "build CDROM partition failed on disk " + std::string(name()) + ": ISO file " + path + " of " +
                           std::to_string(size) + " bytes exceeds the unit's " +
                           std::to_string(m_part->getCapacity()) + " sectors");
    }
    uint32_t sector = m_currentSector;
    // Copied in 64 KiB pieces. m_work is zeroed before each read, so a short last piece is padded.
    // With 512-byte sectors, a 100000-byte image goes as 128 sectors and then 34464 bytes in 68
    // sectors.
    for (uint32_t offset = 0; offset < uint32_t(size);) {
        const uint32_t piece = std::min<uint32_t>(kCdromPiece, uint32_t(size) - offset);
        std::memset(m_work, 0, sizeof m_work);
        if (usbReadFile(path.c_str(), m_work, int(piece), int(offset)) != int(piece)) {
            return failure(DeviceCode::CDROM_BUILD_FAILED, "build CDROM partition failed on disk " +
                                                               std::string(name()) + ": ISO file " + path +
                                                               " reads short at byte " + std::to_string(offset));
        }
        const uint32_t count = ceilDivide(piece, SECTOR_BYTES);
        // The image is not read back.
        if (m_device->writeLogicalSectors(sector, count, m_work) != 0) {
            const std::string why =
                "build CDROM partition failed on disk " + std::string(name()) + " for ISO file " + path;
            CPLOG(3, "%s", why.c_str());
            return m_device->failed(DeviceCode::CDROM_BUILD_FAILED, why + sectorsText(sector, int(count)));
        }
        sector += count;
        offset += piece;
    }
    CPLOG(7, "build CDROM partition on %s for ISO file %s OK : %d sectors have been wroten", name(), path.c_str(),
          static_cast<int>(sector - m_currentSector));
    return DeviceResult::success();
}

// Checks FAT 1 and the root directory of the partition formatted last, because m_params and the
// sector positions still describe it.
DeviceResult FileSystemFactory::validate()
{
    TESSOR_HAND_ON(checkRegion({DeviceCode::VERIFY_FAILED, "FAT"}, m_firstFatSector,
                               static_cast<uint32_t>(m_params->getSectorsPerFat()), m_fatHead));
    return checkRegion({DeviceCode::VERIFY_FAILED, "ROOT directory"}, m_rootSector,
                       m_params->getRootDirectorySectorCount(), m_rootHead);
}

DeviceResult FileSystemFactory::writeRegion(const Piece& piece, uint32_t first, uint32_t total, const uint8_t* head)
{
    return region(piece, first, total, head, true);
}

DeviceResult FileSystemFactory::checkRegion(const Piece& piece, uint32_t first, uint32_t total, const uint8_t* head)
{
    return region(piece, first, total, head, false);
}

DeviceResult FileSystemFactory::region(const Piece& piece, uint32_t first, uint32_t total, const uint8_t* head,
                                       bool write)
{
    // Works in passes of at most WORK_SECTORS. Only the region's first sector carries head; every
    // other sector is written or expected as zeros.
    for (uint32_t done = 0; done < total;) {
        const int count = static_cast<int>(std::min<uint32_t>(WORK_SECTORS, total - done));
        std::memset(m_work, 0, size_t(count) * SECTOR_BYTES);
        if (done == 0 && head != nullptr) {
            std::memcpy(m_work, head, SECTOR_BYTES);
        }
        // Check mode rebuilds the same buffer and only reads, so it compares the device against
        // what a write would have put there.
        TESSOR_HAND_ON(write ? writeChecked(piece, first + done, count) : readChecked(piece, first + done, count));
        done += uint32_t(count);
    }
    return DeviceResult::success();
}

DeviceResult FileSystemFactory::writeChecked(const Piece& piece, uint32_t first, int count)
{
    if (m_device->writeLogicalSectors(first, unsigned(count), m_work) != 0) {
        return refused(piece.code, "Write " + piece.name + " for " + name() + " failed" + sectorsText(first, count));
    }
    // Every piece is read back and compared in full before the caller moves on.
    return readChecked(piece, first, count);
}

DeviceResult FileSystemFactory::readChecked(const Piece& piece, uint32_t first, int count)
{
    const unsigned char* read = m_device->readLogicalSectors(first, unsigned(count));
    if (read == nullptr) {
        return refused(piece.code,
                       "Read " + piece.name + " for disk " + name() + " failed" + sectorsText(first, count));
    }
    const size_t bytes = size_t(count) * SECTOR_BYTES;
    // The byte that differs is looked for only once the whole compare failed.
    if (std::memcmp(read, m_work, bytes) == 0) {
        return DeviceResult::success();
    }
    // Example: with 512-byte sectors, a first difference at buffer byte 1030 is reported as byte 6
    // of sector first + 2.
    const auto differ = std::mismatch(read, read + bytes, m_work);
    const std::string why = "Compare " + piece.name + " for disk " + name() + " failed" + sectorsText(first, count);
    CPLOG(3, "%s", why.c_str());
    SystemInfo::debugBuffer(read, static_cast<int>(bytes), "Read out");
    SystemInfo::debugBuffer(m_work, static_cast<int>(bytes), "Write in");
    const size_t at = size_t(differ.first - read);
    return DeviceResult::failure(piece.code, why + ": the device read back other data, first at byte " +
                                                 std::to_string(at % SECTOR_BYTES) + " of sector " +
                                                 std::to_string(first + uint32_t(at / SECTOR_BYTES)));
}

}  // namespace Tessor::schema
