// One partition of the run settings.
#pragma once

#include <cstdint>
#include <string>

#include "schema/base/Sptr.h"
#include "schema/data/BaseData.h"

namespace Tessor::schema {

enum _DISK_TYPE { DISK_REMOVABLE = 0, DISK_LOCAL = 1, DISK_CDROM = 2 };
typedef int _BOOT_TYPE;

class PartInfo : public BaseData {
public:
    // Sectors a master boot record keeps in front of a local disk's volume.
    static constexpr uint32_t MBR_HIDDEN_SECTORS = 63;

    explicit PartInfo(int capacity);
    // A copy of the partition alone, without a place among others.
    explicit PartInfo(const Sptr<PartInfo>& other);
    PartInfo(const PartInfo& other) = default;
    PartInfo& operator=(const PartInfo& other) = default;
    ~PartInfo() override = default;

    void debug() override;
    int init() override;

    unsigned long getCapacity() const { return m_values.capacity; }
    void setCapacity(unsigned long capacity) { m_values.capacity = static_cast<uint32_t>(capacity); }
    bool getIsEncrypted() const { return m_values.encrypted; }
    void setIsEncrypted(bool v) { m_values.encrypted = v; }
    bool getWriteProtected() const { return m_values.writeProtected; }
    void setWriteProtected(bool v) { m_values.writeProtected = v; }
    bool getHide() const { return m_values.hide; }
    void setHide(bool v) { m_values.hide = v; }
    int getDiskType() const { return m_values.diskType; }
    void setDiskType(int type) { m_values.diskType = type; }
    _BOOT_TYPE getBootType() const { return m_values.bootType; }
    void setBootType(_BOOT_TYPE type) { m_values.bootType = type; }
    int getPartitionIndex() const { return m_values.partitionIndex; }
    void setPartitionIndex(int index) { m_values.partitionIndex = index; }
    // The n of the user profile's keys ("PtnCapacity"n and the others) the
    // partition was read from and goes back to; -1 for a partition of no
    // profile, which goes to its place in the list.
    int getProfileIndex() const { return m_values.profileIndex; }
    void setProfileIndex(int index) { m_values.profileIndex = index; }
    const std::string& getCopyPath() const { return m_values.copyPath; }
    void setCopyPath(const std::string& path) { m_values.copyPath = path; }
    const std::string& getVolumeLabel() const { return m_values.volumeLabel; }
    void setVolumeLabel(const std::string& label) { m_values.volumeLabel = label; }
    bool getIsLocalDisk() const { return m_values.diskType == DISK_LOCAL; }
    // FAT12 (1), FAT16 (6), FAT32 (0x0B) or CD-ROM (0xFE); remembered once decided.
    int getFileSystemType();
    // Whether the capacity holds the partition's file system with at least
    // one cluster of data, behind the master boot record of a local disk.
    bool holdsFileSystem();

private:
    // The partition's settings, copied as one value.
    struct Values {
        int diskType = DISK_REMOVABLE;
        _BOOT_TYPE bootType = 0;
        bool encrypted = false;
        bool writeProtected = false;
        bool hide = false;
        uint32_t capacity = 0;
        std::string copyPath;
        std::string volumeLabel;
        int partitionIndex = 0;
        int profileIndex = -1;
    };

    Values m_values;
    int m_fileSystemType = 0;
};

}  // namespace Tessor::schema
