// Writes the partitions of a device into its logical sectors, one after the
// other from sector 0: master boot record (local disks), FAT boot sector,
// both FATs and the root directory, or a CD-ROM unit copied from its ISO
// image. Every sector written is read back and compared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Sector.h"
#include "schema/base/DeviceResult.h"
#include "schema/base/Sptr.h"
#include "schema/device/BootRecords.h"
#include "schema/device/FileSystemDbr.h"
#include "schema/device/PartInfo.h"

namespace Tessor::schema {

class UsbDevice;

class FileSystemFactory {
public:
    static constexpr int MAX_UNITS = 5;
    static constexpr int WORK_SECTORS = 128;

    explicit FileSystemFactory(UsbDevice* device);
    virtual ~FileSystemFactory() = default;
    FileSystemFactory(const FileSystemFactory&) = delete;
    FileSystemFactory& operator=(const FileSystemFactory&) = delete;

    virtual int init();

    // Formats the units in order from sector 0, up to the first failure,
    // which names its partition and what made it fail.
    DeviceResult formatAllPartition(const std::vector<Sptr<PartInfo>>& units);
    // Fails as the step that failed.
    DeviceResult formatOnePartition(const Sptr<PartInfo>& part);

    // The steps of a partition. Each fails with its own code (MBR, DBR, FAT,
    // root directory or CD-ROM build failed) and a cause naming what it wrote
    // or read, at which logical sectors, and what the device answered.
    DeviceResult buildMBR();
    DeviceResult buildDBR();
    DeviceResult buildFAT();
    DeviceResult writeFat(int number);
    DeviceResult buildRootDirectory();
    DeviceResult buildCdromPartition();
    // Reads the first FAT and the root directory back, which the format
    // itself does not: a read or a difference fails with VERIFY_FAILED.
    DeviceResult validate();

    uint32_t getCurrentSector() const { return m_currentSector; }

private:
    // What a step writes or reads, as its failures name it, and the code the
    // step fails with.
    struct Piece {
        int code;
        std::string name;
    };

    // Writes `count` sectors of the work buffer at `first` and reads them
    // back.
    DeviceResult writeChecked(const Piece& piece, uint32_t first, int count);
    // Reads `count` sectors at `first` and compares them with the work buffer.
    DeviceResult readChecked(const Piece& piece, uint32_t first, int count);
    // `total` sectors at `first`, `head` (may be null) first and the rest
    // zero, in chunks of the work buffer: written and checked, or checked.
    DeviceResult writeRegion(const Piece& piece, uint32_t first, uint32_t total, const uint8_t* head);
    DeviceResult checkRegion(const Piece& piece, uint32_t first, uint32_t total, const uint8_t* head);
    DeviceResult region(const Piece& piece, uint32_t first, uint32_t total, const uint8_t* head, bool write);
    // The FAT32 file-system information sector, the backup boot sector and
    // the rest of the reserved area.
    DeviceResult writeFat32Reserved();
    const char* name() const;
    // Logs why a step failed: `refused` when a device command failed, so its
    // cause ends with what the device answered, `failure` otherwise.
    DeviceResult refused(int code, const std::string& why) const;
    static DeviceResult failure(int code, const std::string& why);

    uint32_t m_currentSector = 0;
    uint32_t m_hiddenSectors = 0;
    uint32_t m_bootSector = 0;
    uint32_t m_firstFatSector = 0;
    uint32_t m_rootSector = 0;
    uint8_t m_mbr[SECTOR_BYTES] = {};
    uint8_t m_dbr[SECTOR_BYTES] = {};
    uint8_t m_fatHead[SECTOR_BYTES] = {};
    uint8_t m_rootHead[SECTOR_BYTES] = {};
    uint8_t m_work[WORK_SECTORS * SECTOR_BYTES] = {};
    UsbDevice* m_device;
    Sptr<PartInfo> m_part;
    Sptr<FileSystemDbr> m_params;
};

}  // namespace Tessor::schema
