#include "usb/profile/UserProfileRecord.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#include "schema/device/ConfigInfo.h"
#include "schema/device/PartInfo.h"

namespace Tessor::usb {

namespace {

using namespace Tessor::schema;

// The values each integer key takes, from what it is written into: flags
// 0 or 1, enumerations their values, USB ids 16 bits, sizes a non-negative
// int.
#define USER_INT(key, field, min, max) {key, offsetof(UserProfileRecord, field), PROFILE_INT, 4, min, max}
#define USER_FLAG(key, field) USER_INT(key, field, 0, 1)
#define USER_SIZE(key, field) USER_INT(key, field, 0, INT32_MAX)
#define USER_TEXT(key, field) {key, offsetof(UserProfileRecord, field), PROFILE_STRING, 260}

const profile_entry_t entries[] = {
    USER_FLAG("autoStart", autoStart),
    USER_FLAG("blockMode", blockMode),
    USER_FLAG("capacityPolicy", capacityPolicy),
    USER_SIZE("realCapacity", realCapacity),
    USER_SIZE("configCapacity", configCapacity),
    USER_SIZE("PtnCapacity0", ptnCapacity[0]),
    USER_SIZE("PtnCapacity1", ptnCapacity[1]),
    USER_SIZE("PtnCapacity2", ptnCapacity[2]),
    USER_FLAG("PtnWrProtect0", ptnWrProtect[0]),
    USER_FLAG("PtnWrProtect1", ptnWrProtect[1]),
    USER_FLAG("PtnWrProtect2", ptnWrProtect[2]),
    USER_FLAG("PtnEncrypt0", ptnEncrypt[0]),
    USER_FLAG("PtnEncrypt1", ptnEncrypt[1]),
    USER_FLAG("PtnEncrypt2", ptnEncrypt[2]),
    USER_INT("PtnType0", ptnType[0], DISK_REMOVABLE, DISK_CDROM),
    USER_INT("PtnType1", ptnType[1], DISK_REMOVABLE, DISK_CDROM),
    USER_INT("PtnType2", ptnType[2], DISK_REMOVABLE, DISK_CDROM),
    USER_TEXT("CopyPath0", copyPath[0]),
    USER_TEXT("CopyPath1", copyPath[1]),
    USER_TEXT("CopyPath2", copyPath[2]),
    USER_TEXT("VolumeLabel0", volumeLabel[0]),
    USER_TEXT("VolumeLabel1", volumeLabel[1]),
    USER_TEXT("VolumeLabel2", volumeLabel[2]),
    // 1 and 2 are the two kinds of boot sector a unit may carry.
    USER_INT("BootType", bootType, 0, 2),
    USER_TEXT("Password", password),
    USER_TEXT("VendorString", vendorString),
    USER_TEXT("ProductString", productString),
    USER_INT("VendorCode", vendorCode, 0, 0xFFFF),
    USER_INT("ProductCode", productCode, 0, 0xFFFF),
    USER_INT("SNGenMode", snGenMode, SN_MODE_AUTO, SN_MODE_INCREMENT),
    USER_TEXT("SerialNoLabel", serialNoLabel),
    // Any 32-bit pattern, written unsigned: files of earlier runs hold the
    // numbers ending in 80..99 as negative. Its digits are checked where it
    // is read.
    USER_INT("SerialNumber", serialNumber, INT32_MIN, UINT32_MAX),
    USER_INT("ScanLevel", scanLevel, 0, 3),
    USER_INT("ScanPriority", scanPriority, 0, 3),
    USER_SIZE("ScanTimes", scanTimes),
    // 2 halves the pre-scan's sample.
    USER_INT("AutoScanMode", autoScanMode, 0, 2),
    USER_SIZE("ScanMode", scanMode),
    USER_INT("Speed", speed, 0, 4),
    USER_FLAG("EccStatus", eccStatus),
    // Sent to the device as one byte.
    USER_INT("EccBytes", eccBytes, 0, 255),
    USER_FLAG("LEDStatus", ledStatus),
    USER_INT("LEDFreq", ledFreq, 0, 5),
    USER_FLAG("PtnHid0", ptnHid0),
    USER_FLAG("IsBind", isBind),
};

}  // namespace

const Tessor::schema::profile_t UserProfileFields = {static_cast<int>(sizeof entries / sizeof entries[0]), entries};

}  // namespace Tessor::usb
