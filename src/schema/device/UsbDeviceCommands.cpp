// The device commands of UsbDevice: each is one checked call of the device
// library's operations table (or of the vendor pass-through read).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/DeviceRecords.h"
#include "schema/device/UsbDevice.h"
#include "schema/device/VendorCommandBlock.h"

namespace Tessor::schema {

namespace {

// "N sectors at sector S of chip C", as the failure texts name a stretch of flash.
std::string flashStretch(int count, int chip, int sector)
{
    // Picks the singular or plural form, e.g. 1, 2, 64 gives "1 sector at sector 64 of chip 2" and
    // 3 sectors gives "3 sectors at sector 64 of chip 2". Callers pass the chip-relative sector,
    // not the device-wide one.
    return std::to_string(count) + " sector" + (count == 1 ? "" : "s") + " at sector " + std::to_string(sector) +
           " of chip " + std::to_string(chip);
}

}  // namespace

// A missing table or slot counts as a failed call, never as a crash.
template <typename Fn, typename... Args>
bool UsbDevice::callSlot(_USB_DEVICE_T* record, Fn DEV_OPERATIONS_T::*slot, Args... args) const
{
    // When a slot is missing, errno is neither cleared nor recorded, so m_gone is left as it was.
    if (record->operations == nullptr || record->operations->*slot == nullptr) {
        return false;
    }
    // Cleared so that a value left from an earlier call is not taken for this call's error.
    errno = 0;
    // The library's slots return nonzero on success and 0 on failure.
    if ((record->operations->*slot)(record, args...) != 0) {
        return true;
    }
    noteCallError(errno);
    return false;
}

void UsbDevice::noteCallError(int error) const
{
    // Sticky: once a call fails with DEVICE_GONE_ERROR, m_gone stays set, and later errors of
    // other kinds don't clear it. It changes inside a const method, so it is a mutable member.
    m_gone = m_gone || error == DEVICE_GONE_ERROR;
}

void UsbDevice::noteFailure(std::string what) const
{
    // Only the latest failure text is kept. Once the device has gone, every later text gets the
    // suffix, e.g. "the device failed the reset (mode 1) (the device has left its port)".
    m_lastFailure = m_gone ? what + " (the device has left its port)" : std::move(what);
}

DeviceResult UsbDevice::failed(int code, const std::string& step) const
{
    // A nonzero result names the stop that is pending: a stop by the operator or an eject.
    const int stop = checkCancel();
    // A stop only takes over the text when it is the code being reported. A failure with some
    // other code while a stop is pending still reports the device's failure text.
    if (stop != 0 && code == stop) {
        return DeviceResult::failure(code, step + ": " +
                                               (stop == DeviceCode::EJECT_FAILED ? "the operator ejected the device"
                                                                                 : "the operator stopped the run"));
    }
    // A record whose caller names the step gives none of its own.
    if (step.empty()) {
        return DeviceResult::failure(code, m_lastFailure.empty() ? "the device command failed" : m_lastFailure);
    }
    // E.g. step "erase" and failure text "the device failed the erase of block 3 of chip 0" give
    // "erase: the device failed the erase of block 3 of chip 0". With no failure text, just
    // "erase" is reported.
    return DeviceResult::failure(code, m_lastFailure.empty() ? step : step + ": " + m_lastFailure);
}

_USB_DEVICE_T* UsbDevice::commandRecord() const
{
    // Every command below checks this for null and returns its own failure value without calling
    // the library.
    _USB_DEVICE_T* record = currentRecord();
    if (record == nullptr) {
        CPLOG(3, "No USB device is associated with this data");
        noteFailure("no device is bound to the port");
    }
    return record;
}

int UsbDevice::deviceWideSector(int chip, int sector) const
{
    if (!m_diskInfo) {
        return sector;
    }
    // E.g. 1024 blocks per chip of 256 sectors each gives 262144 sectors per chip, so chip 1,
    // sector 10 maps to 262154.
    int perChip = m_diskInfo->getBlocksPerChip() * m_diskInfo->getSectorsPerBlock();
    // Without disk geometry, or with a sector already past one chip, the sector is passed on
    // unchanged.
    if (perChip <= 0 || sector >= perChip) {
        return sector;
    }
    return chip * perChip + sector;
}

unsigned char* UsbDevice::readLogicalSectors(unsigned first, unsigned count)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return nullptr;
    }
    if (!callSlot(record, &DEV_OPERATIONS_T::readLogicalSectors, first, count)) {
        CPLOG(3, "READ DBR reserved sectors for disk %s failed", record->driveText);
        noteFailure("the device failed the read of " + std::to_string(count) + " logical sectors at sector " +
                    std::to_string(first));
        return nullptr;
    }
    // Not a copy: every read method here returns the record's one data buffer, which the library
    // fills.
    return record->dataBuffer;
}

int UsbDevice::writeLogicalSectors(unsigned first, unsigned count, const unsigned char* data)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        // Unlike most commands here, failure returns WRITE_LOGICAL_FAILED as it is, not negated.
        return WRITE_LOGICAL_FAILED;
    }
    if (!callSlot(record, &DEV_OPERATIONS_T::writeLogicalSectors, first, count, data)) {
        CPLOG(3, "Write logical sectors for disk %s failed", record->driveText);
        noteFailure("the device failed the write of " + std::to_string(count) + " logical sectors at sector " +
                    std::to_string(first));
        return WRITE_LOGICAL_FAILED;
    }
    return 0;
}

int UsbDevice::eraseBlocks(int block, int count)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -DeviceCode::ERASE_FAILED;
    }
    // block counts across the whole device and is split into a chip and a block within it, e.g.
    // 1024 blocks per chip and 256 sectors per block turn block 2050 into chip 2, block 2, sector
    // 512.
    int perChip = m_diskInfo ? m_diskInfo->getBlocksPerChip() : 0;
    int chip = perChip > 0 ? block / perChip : 0;
    int blockInChip = perChip > 0 ? block % perChip : block;
    int sectorInChip = blockInChip * (m_diskInfo ? m_diskInfo->getSectorsPerBlock() : 0);
    // The erase is given the chip-relative sector, not the device-wide sector that the flash reads
    // and writes pass.
    if (!callSlot(record, &DEV_OPERATIONS_T::eraseBlocks, chip, sectorInChip, count)) {
        CPLOG(3, "%s erase block (%d) failed", getName(), sectorInChip);
        // E.g. block 2 with a count of 3 is named "blocks 2..4 of chip 2".
        noteFailure("the device failed the erase of " +
                    (count == 1 ? "block " + std::to_string(blockInChip)
                                : "blocks " + std::to_string(blockInChip) + ".." + std::to_string(blockInChip + count - 1)) +
                    " of chip " + std::to_string(chip));
        return -DeviceCode::ERASE_FAILED;
    }
    return 0;
}

int UsbDevice::eraseChip()
{
    // With no disk geometry, total is 0: the loop never runs and 0 is returned.
    int total = m_diskInfo ? m_diskInfo->getTotalBlocks() : 0;
    int perChip = m_diskInfo ? m_diskInfo->getBlocksPerChip() : 0;
    int count = 0;
    for (int start = 0; start < total; start += count) {
        // A whole flash takes long to erase (half a minute for 16 Ki
        // blocks): a stop, an eject or the station's end is taken between
        // groups.
        if (const int stop = checkCancel(); stop != 0) {
            // Cancellation returns the stop code negated, not ERASE_FAILED.
            return -stop;
        }
        // A group never runs past the end of its chip.
        count = std::min({ERASE_GROUP, total - start, perChip - start % perChip});
        // eraseBlocks has already recorded its failure text; this only logs the group's first
        // block.
        if (eraseBlocks(start, count) != 0) {
            CPLOG(3, "%s erase block (%d) failed", getName(), start);
            return -DeviceCode::ERASE_FAILED;
        }
    }
    return 0;
}

int UsbDevice::eraseOneBlock(Sptr<BaseAddress> address)
{
    int perChip = m_diskInfo ? m_diskInfo->getBlocksPerChip() : 0;
    // Turns the address into the device-wide block that eraseBlocks splits again, e.g. chip 1,
    // block 5 with 1024 blocks per chip gives 1029.
    int block = address->getChipNo() * perChip + address->getBlockNo();
    if (eraseBlocks(block, 1) != 0) {
        CPLOG(3, "Erase Block on %d for index table for device %s failed", block, getName());
        return -DeviceCode::ERASE_FAILED;
    }
    return 0;
}

unsigned char* UsbDevice::readFlashSectors(int chip, int sector, int count)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return nullptr;
    }
    int wide = deviceWideSector(chip, sector);
    // The library gets both the chip and the device-wide sector, but the failure text names the
    // chip-relative sector.
    if (!callSlot(record, &DEV_OPERATIONS_T::readFlashSectors, chip, wide, count)) {
        CPLOG(3, "Read Data failed on device %s on phyical address : %d", getName(), wide);
        noteFailure("the device failed the read of " + flashStretch(count, chip, sector));
        return nullptr;
    }
    return record->dataBuffer;
}

unsigned char* UsbDevice::readFlashSectors(Sptr<BaseAddress> address, int count)
{
    CPLOG(7, "%s Read Data from %s", getName(), address->logData());
    // The physical address is taken as the chip-relative sector and goes through the same
    // device-wide mapping.
    return readFlashSectors(address->getChipNo(), address->getPhyAddress(), count);
}

int UsbDevice::writeFlashSectors(int chip, int sector, int count, const unsigned char* data)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -1;
    }
    int wide = deviceWideSector(chip, sector);
    if (!callSlot(record, &DEV_OPERATIONS_T::writeFlashSectors, chip, wide, count, data)) {
        CPLOG(3, "%s Write on PBA %d failed", getName(), wide);
        noteFailure("the device failed the program of " + flashStretch(count, chip, sector));
        return -1;
    }
    return 0;
}

int UsbDevice::writeFlashSectors(Sptr<BaseAddress> address, int count, const unsigned char* data)
{
    return writeFlashSectors(address->getChipNo(), address->getPhyAddress(), count, data);
}

int UsbDevice::writeL1IndexTable(Sptr<BaseAddress> address, unsigned char setNo, const unsigned char* data)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -1;
    }
    // The physical address goes to the library unchanged, without the device-wide mapping.
    if (!callSlot(record, &DEV_OPERATIONS_T::writeL1IndexTable, address->getChipNo(), address->getPhyAddress(), setNo,
                  data)) {
        CPLOG(3, "%s Write L1 index Table failed", getName());
        noteFailure("the device failed the write of index table " + std::to_string(setNo) + " at sector " +
                    std::to_string(address->getPhyAddress()) + " of chip " + std::to_string(address->getChipNo()));
        return -1;
    }
    return 0;
}

int UsbDevice::writeConfigTable2Ram(const unsigned char* table)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -1;
    }
    // The second argument is always 0.
    if (!callSlot(record, &DEV_OPERATIONS_T::writeConfigTable2Ram, table, 0)) {
        CPLOG(3, "Config Table of device %s write to RAM failed", getName());
        noteFailure("the device refused the configuration table sent to its RAM");
        return -1;
    }
    return 0;
}

unsigned char* UsbDevice::readFlashId(int chip, FLASH_TYPES kind)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return nullptr;
    }
    CPLOG(7, "chipNo of FlashId : %d", chip);
    // The enum is passed to the library as a plain int.
    if (!callSlot(record, &DEV_OPERATIONS_T::readFlashId, chip, static_cast<int>(kind))) {
        CPLOG(3, "Read Flash ID Command failed on disk %s", record->driveText);
        noteFailure("the device failed the flash id read of chip " + std::to_string(chip));
        return nullptr;
    }
    return record->dataBuffer;
}

int UsbDevice::downloadExternalCode(unsigned char kind, const unsigned char* code, int length)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -1;
    }
    if (!callSlot(record, &DEV_OPERATIONS_T::downloadExternalCode, kind, code, length)) {
        CPLOG(3, "Download external code to device %s failed", getName());
        noteFailure("the device refused the download of " + std::to_string(length) + " bytes of code (kind " +
                    std::to_string(kind) + ")");
        return -1;
    }
    return 0;
}

int UsbDevice::partitionProtect(unsigned char unit, unsigned char setting)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -DeviceCode::PARTITION_SWITCH_FAILED;
    }
    if (!callSlot(record, &DEV_OPERATIONS_T::partitionProtect, unit, setting)) {
        CPLOG(3, "Disable Parttition Read/WritePortected No. %d partition on %s failed", unit, getName());
        noteFailure("the device refused protection setting " + std::to_string(setting) + " of unit " +
                    std::to_string(unit));
        return -DeviceCode::PARTITION_SWITCH_FAILED;
    }
    return 0;
}

int UsbDevice::switchPartition(unsigned char unit)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -DeviceCode::PARTITION_SWITCH_FAILED;
    }
    // The first argument is always 0.
    if (!callSlot(record, &DEV_OPERATIONS_T::switchPartition, 0, unit)) {
        CPLOG(3, "swap No. %d partition on %s failed", unit, getName());
        noteFailure("the device refused the switch to unit " + std::to_string(unit));
        return -DeviceCode::PARTITION_SWITCH_FAILED;
    }
    return 0;
}

unsigned char* UsbDevice::readVersionInfo()
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return nullptr;
    }
    CPLOG(7, "read Version Info on device '%s' index is %d", record->driveText, record->slotIndex);
    // Checked here rather than left to callSlot, so that a missing slot gets its own log and
    // failure text.
    if (record->operations == nullptr || record->operations->readVersionInfo == nullptr) {
        CPLOG(3, "Internal Error : Read Version Info Command failed on disk '%s'", record->driveText);
        noteFailure("the device library has no read-version command");
        return nullptr;
    }
    if (!callSlot(record, &DEV_OPERATIONS_T::readVersionInfo)) {
        CPLOG(3, "Read Version Info Command failed on disk '%s'", record->driveText);
        noteFailure("the device failed the read-version command");
        return nullptr;
    }
    // The buffer is parsed with the configured chip set and stored as this device's version before
    // it is logged.
    setVersion(Sptr<VersionInfo>(new VersionInfo(record->dataBuffer)));
    DeviceRecords::installed().logSector(record->dataBuffer, record->dataLength, "Read out Version Info");
    return record->dataBuffer;
}

int UsbDevice::resetDevice(unsigned char mode)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -1;
    }
    if (!callSlot(record, &DEV_OPERATIONS_T::resetDevice, mode)) {
        CPLOG(3, "reset USB disk failed with the device %s", getName());
        noteFailure("the device failed the reset (mode " + std::to_string(mode) + ")");
        return -1;
    }
    return 0;
}

int UsbDevice::ejectDisk()
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -DeviceCode::EJECT_FAILED;
    }
    if (!callSlot(record, &DEV_OPERATIONS_T::ejectDisk)) {
        CPLOG(3, "Eject USB disk failed with the device %s", getName());
        // A refusal and a device that no longer answers can't be told apart here, so the text
        // names both.
        noteFailure("the eject command failed: the device refused it or no longer answers");
        return -DeviceCode::EJECT_FAILED;
    }
    return 0;
}

int UsbDevice::volumeControl(_VOLUME_OP_T operation)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -DeviceCode::VOLUME_CONTROL_FAILED;
    }
    bool done = false;
    switch (operation) {
    case VOLUME_LOCK:
        // The three lock operations go through callSlot with the record.
        done = callSlot(record, &DEV_OPERATIONS_T::volumeLock);
        break;
    case VOLUME_UNLOCK:
        done = callSlot(record, &DEV_OPERATIONS_T::volumeUnlock);
        break;
    case VOLUME_LOCK_AGAIN:
        done = callSlot(record, &DEV_OPERATIONS_T::volumeLockAgain);
        break;
    case VOLUME_RUN_START:
    case VOLUME_AFTER_FLASH_ID:
        errno = 0;
        // These two operations call volumeControl with the record's volume, not the record, so the
        // checks callSlot makes are done here, with one more: the record must have a volume.
        done = record->operations != nullptr && record->operations->volumeControl != nullptr &&
               record->volume != nullptr && record->operations->volumeControl(record->volume, operation) != 0;
        if (!done) {
            // After a missing table, slot or volume, errno is still 0, so noteCallError changes
            // nothing.
            noteCallError(errno);
        }
        break;
    }
    // An operation value that no case matches also leaves done false and is reported as a failure.
    if (!done) {
        CPLOG(3, "%s volume control %d failed", getName(), static_cast<int>(operation));
        noteFailure("volume operation " + std::to_string(static_cast<int>(operation)) + " failed");
        return -DeviceCode::VOLUME_CONTROL_FAILED;
    }
    return 0;
}

unsigned char* UsbDevice::readSectorsNoEcc(Sptr<BaseAddress> address, unsigned char count)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return nullptr;
    }
    // The physical address goes to the library unchanged, while writeSectorsNoEcc maps its sector
    // to the device-wide one.
    if (!callSlot(record, &DEV_OPERATIONS_T::readSectorsNoEcc, address->getChipNo(), address->getPhyAddress(),
                  count)) {
        CPLOG(3, "read scan sector without ECC of device %s failed", getName());
        noteFailure("the device failed the read without correction of " +
                    flashStretch(count, address->getChipNo(), address->getPhyAddress()));
        return nullptr;
    }
    return record->dataBuffer;
}

// The last argument is ignored.
int UsbDevice::writeSectorsNoEcc(int chip, int sector, unsigned char count, const unsigned char* data, int /*unused*/)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -1;
    }
    if (!callSlot(record, &DEV_OPERATIONS_T::writeSectorsNoEcc, chip, deviceWideSector(chip, sector), count, data)) {
        CPLOG(3, "write scan sector without ECC of device %s failed", getName());
        noteFailure("the device failed the write without correction of " + flashStretch(count, chip, sector));
        return -1;
    }
    return 0;
}

int UsbDevice::writeScanSectors(unsigned char chip, unsigned int sector, unsigned char value, unsigned char command,
                                unsigned short jump, unsigned short repeat, unsigned char count,
                                const unsigned char* data)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return -1;
    }
    // chip and sector go to the library as given; they are not mapped.
    if (!callSlot(record, &DEV_OPERATIONS_T::writeScanSectors, chip, sector, value, command, jump, repeat, count,
                  data)) {
        CPLOG(3, "Write scan sector of device %s failed", getName());
        noteFailure("the device failed scan command " + std::to_string(command) + " writing " +
                    flashStretch(count, chip, int(sector)));
        return -1;
    }
    return 0;
}

int UsbDevice::writeScanSectors(Sptr<BaseAddress> address, unsigned char value, unsigned char command,
                                unsigned short jump, unsigned short repeat, unsigned char count,
                                const unsigned char* data)
{
    // The chip number is narrowed to one byte and the physical address is passed unchanged.
    return writeScanSectors(static_cast<unsigned char>(address->getChipNo()),
                            static_cast<unsigned int>(address->getPhyAddress()), value, command, jump, repeat, count,
                            data);
}

unsigned char* UsbDevice::readScanSectors(unsigned char chip, unsigned int sector, const unsigned char* param4,
                                          unsigned char command, unsigned short jump, unsigned short repeat,
                                          unsigned char flag)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return nullptr;
    }
    // Returns the record's data buffer; the version that takes a buffer below goes around the
    // operations table.
    if (!callSlot(record, &DEV_OPERATIONS_T::readScanSectors, chip, sector, param4, command, jump, repeat, flag)) {
        CPLOG(3, "read scan sector with command of read status of device %s failed", getName());
        noteFailure("the device failed scan command " + std::to_string(command) + " reading at sector " +
                    std::to_string(sector) + " of chip " + std::to_string(chip));
        return nullptr;
    }
    return record->dataBuffer;
}

unsigned char* UsbDevice::readScanSectors(Sptr<BaseAddress> address, const unsigned char* param4,
                                          unsigned char command, unsigned short jump, unsigned short repeat,
                                          unsigned char flag)
{
    return readScanSectors(static_cast<unsigned char>(address->getChipNo()),
                           static_cast<unsigned int>(address->getPhyAddress()), param4, command, jump, repeat, flag);
}

bool UsbDevice::readScanSectors(unsigned char chip, unsigned int sector, const unsigned char* param4,
                                unsigned char command, unsigned short jump, unsigned short repeat, unsigned char flag,
                                unsigned char* buffer)
{
    _USB_DEVICE_T* record = commandRecord();
    if (record == nullptr) {
        return false;
    }
    // This version skips the library's operations table: it builds the vendor command block and
    // sends it to the disk handle by SCSI pass-through.
    VendorCommandBlock block(chip, sector, param4, command, jump, repeat, flag);
    int lastError = 0;
    // The command is sent up to VENDOR_READ_ATTEMPTS times in a row. buffer must hold
    // VENDOR_READ_LENGTH bytes.
    for (int attempt = 0; attempt < VENDOR_READ_ATTEMPTS; ++attempt) {
        // Starts at -1, so a status the call never sets counts as a failure.
        int scsiStatus = -1;
        errno = 0;
        int delivered = scsiPassThroughIn(record->diskHandle, block.bytes(), buffer, VENDOR_READ_LENGTH,
                                          VENDOR_READ_TIMEOUT, &scsiStatus);
        // Success needs both a nonzero result and a SCSI status of 0.
        if (delivered != 0 && scsiStatus == 0) {
            return true;
        }
        // Only the last attempt's errno goes into the failure text; each attempt's errno is still
        // checked for a gone device.
        lastError = errno;
        noteCallError(lastError);
    }
    CPLOG(3, "code err %d", lastError);
    noteFailure("the device failed vendor read command " + std::to_string(command) + " at sector " +
                std::to_string(sector) + " of chip " + std::to_string(chip) + " " +
                std::to_string(VENDOR_READ_ATTEMPTS) + " times (error " + std::to_string(lastError) + ")");
    return false;
}

unsigned char* UsbDevice::readScanSectors(Sptr<BaseAddress> address, const unsigned char* param4,
                                          unsigned char command, unsigned short jump, unsigned short repeat,
                                          unsigned char flag, unsigned char* buffer)
{
    if (!readScanSectors(static_cast<unsigned char>(address->getChipNo()),
                         static_cast<unsigned int>(address->getPhyAddress()), param4, command, jump, repeat, flag,
                         buffer)) {
        CPLOG(3, "read scan sector with command of read status of device %s failed", getName());
        return nullptr;
    }
    // The caller's buffer is returned on success, null on failure.
    return buffer;
}

}  // namespace Tessor::schema
