/*
 * Holds one partition's settings and picks its file-system type from its capacity and disk type.
 * It uses FatParameters to check that the chosen layout leaves clusters for data. holdsFileSystem
 * relies on getFileSystemType, which stores its answer in m_fileSystemType each time it runs.
 */
#include "schema/device/PartInfo.h"

#include "core/Sector.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/device/FatParameters.h"

namespace Tessor::schema {

PartInfo::PartInfo(int capacity) : BaseData("PartInfo")
{
    m_values.capacity = static_cast<uint32_t>(capacity);
    // Capacity is counted in sectors. The log shows it in whole megabytes, rounded down.
    CPLOG(7, "Part Capacity : %d Mb", static_cast<int>(m_values.capacity / SECTORS_PER_MB));
}

// Copies m_values only, so m_fileSystemType starts again at 0.
PartInfo::PartInfo(const Sptr<PartInfo>& other) : BaseData("PartInfo"), m_values(other->m_values) {}

int PartInfo::init()
{
    // Resets the flags, the types and the index, but keeps the capacity, the label, the copy path
    // and the profile index.
    m_values.encrypted = false;
    m_values.writeProtected = false;
    m_values.hide = false;
    m_values.diskType = DISK_REMOVABLE;
    m_values.bootType = 0;
    m_values.partitionIndex = 0;
    return 0;
}

int PartInfo::getFileSystemType()
{
    // Limits are in sectors: up to 8400 gives FAT12, up to 4194304 gives FAT16, and anything
    // larger gives 0x0B. For example, 100000 sectors gives 6.
    if (m_values.capacity <= 8400) {
        m_fileSystemType = 1;
    } else if (m_values.capacity <= 4194304) {
        m_fileSystemType = 6;
    } else {
        m_fileSystemType = 0x0B;
    }
    // The first partition of a local disk is FAT32 whenever it can hold the
    // clusters FAT32 needs; below that readers would take it for FAT16.
    if (m_values.diskType == DISK_LOCAL && m_values.partitionIndex == 0) {
        // Computed behind the 63 hidden sectors of the master boot record, as the volume really
        // lies on a local disk.
        const FatParameters fat32 = FatParameters::compute(FatParameters::FAT32, m_values.capacity, MBR_HIDDEN_SECTORS);
        if (fat32.clusterCount() >= FatParameters::FAT32_CLUSTER_MINIMUM) {
            m_fileSystemType = FatParameters::FAT32;
        }
    } else if (m_values.diskType == DISK_CDROM) {
        m_fileSystemType = 0xFE;
    }
    return m_fileSystemType;
}

bool PartInfo::holdsFileSystem()
{
    const int type = getFileSystemType();
    if (type == 0xFE) {
        return true;
    }
    // Only a local disk keeps room for the master boot record. The capacity must exceed that room
    // before FatParameters is asked for a cluster count.
    const uint32_t hidden = getIsLocalDisk() ? MBR_HIDDEN_SECTORS : 0;
    return m_values.capacity > hidden && FatParameters::compute(type, m_values.capacity, hidden).clusterCount() > 0;
}

void PartInfo::debug()
{
    SystemInfo::debug("\t\tPartition Info : \n");
    SystemInfo::debug("\t\t\tPartition Index : %d\n", m_values.partitionIndex);
    SystemInfo::debug("\t\t\tCapacity \t: %u\n", m_values.capacity);
    SystemInfo::debug("\t\t\tisEncrypted \t: %s, \tisWriteProtected \t: %s\n", m_values.encrypted ? "YES" : "NO",
                      m_values.writeProtected ? "YES" : "NO");
    SystemInfo::debug("\t\t\tDiskType \t: %d, \tBootType \t: %d\n", m_values.diskType, m_values.bootType);
    SystemInfo::debug("\t\t\tVolume \t: %s\n", m_values.volumeLabel.c_str());
    SystemInfo::debug("\t\t\tCopyPath \t: %s\n", m_values.copyPath.c_str());
}

}  // namespace Tessor::schema
