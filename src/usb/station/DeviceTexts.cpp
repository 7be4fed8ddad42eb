/*
 * Turns device states and result codes into the texts an operator sees at a station. A fixed table
 * maps each error code to an English message. Every other piece of wording passes through a
 * caller-supplied TextLookup, so translation stays outside this code, and formatText assembles the
 * pieces printf-style. Button labels follow the UI state, status lines join the looked-up message
 * with its hexadecimal code and an optional cause, and build summaries and partition descriptions
 * turn sector counts into megabytes.
 */
#include "usb/station/DeviceTexts.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "core/Sector.h"
#include "schema/base/DeviceCode.h"
#include "schema/device/PartInfo.h"

namespace Tessor::usb {

using enum UiState;

namespace {

using schema::DeviceCode;

// Pairs a result code with its English message. statusLine passes that message on as the lookup
// key for translation.
struct ErrorRow {
    int code;
    const char* text;
};

// Searched from the top; the first row with the code wins.
const ErrorRow ERROR_TABLE[] = {
    {0x0, "Error None!"},
    {0x801, "Invalidate Parameter in device layer!"},
    {0x802, "Log Error in device layer!"},
    {0x803, "UsbSystem Not Found!"},
    {0x804, "Error in Usb Bus Enum!"},
    {0x805, "shared_malloc() return NULL in device layer!"},
    {0x806, "Poll thread initialization failed!"},
    {0x807, "Device count exceeded the max device number!"},
    {0x808, "Udisk without volume!"},
    {0x809, "Open Udisk failed!"},
    {0x80A, "Get Device Number failed!"},
    {0x80B, "Get Logical Drivers failed!"},
    {0x80C, "SetupDiGetClassDevs() failed!"},
    {0x80D, "SetupDiEnumDeviceInterfaces() failed!"},
    {0x80E, "SetupDiGetDeviceInterfaceDetail() failed!"},
    {0x80F, "Open volume failed!"},
    {0x810, "Lock volume failed!"},
    {0x811, "Standard Inquery CMD failed!"},
    {0x812, "Read Udisk Information CMD failed!"},
    {0x1000, "Cannot Find the Config File!"},
    {0x1002, "Error in Scan Code!"},
    {0x1001, "Error in External Code!"},
    {0x1003, "Error in DPF Code!"},
    {0x1004, "Error in Scan Sample File!"},
    {DeviceCode::OPEN_FAILED, "Open USB Device Failed!"},
    {DeviceCode::ACCESS_FAILED, "Access USB Device Failed!"},
    {DeviceCode::EEPROM_WRITE_FAILED, "WRITE E2PROM FAILED!"},
    {DeviceCode::EEPROM_READ_FAILED, "READ E2PROM FAILED!"},
    {DeviceCode::CFG_TABLE_DOWNLOAD_FAILED, "Download Config Table Failed!"},
    {DeviceCode::SCAN_CODE_DOWNLOAD_FAILED, "Download Scan Code Failed!"},
    {DeviceCode::NO_FLASH_ID, "Can not detect flash id!"},
    {DeviceCode::NO_FLASH_INFO, "Can not find chip information!"},
    {DeviceCode::SCAN_FAILED, "Scan faild, please replug usb disk!"},
    {DeviceCode::CFG_TABLE_WRITE_FAILED, "Write Config Table Failed!"},
    {DeviceCode::EXTERNAL_CODE_WRITE_FAILED, "Write Ext Code Failed!"},
    {DeviceCode::SPECIAL_FILE_CREATE_FAILED, "Can not create special file!"},
    {DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED, "Write Bad Block Table Failed!"},
    {DeviceCode::SECTOR_INIT_FAILED, "Initial Sector Failed!"},
    {DeviceCode::FILE_SYSTEM_FAILED, "Create File System Failed!"},
    {DeviceCode::FORMAT_UNCERTAIN, "Formatting Maybe Failed"},
    {DeviceCode::FILE_COPY_FAILED, "File Copy Failed!"},
    {DeviceCode::EXTERNAL_CODE_DOWNLOAD_FAILED, "Download External Code Failed!"},
    {DeviceCode::SPECIAL_FILE_MISSING, "Can not find the special file!"},
    {DeviceCode::SECOND_SPECIAL_FILE_MISSING, "Can not find the special file!!"},
    {DeviceCode::NO_CDROM_IMAGE, "Can not find cdrom iso file!"},
    {DeviceCode::NOT_ON_THIS_VERSION, "Can not support on this version!"},
    {DeviceCode::CAPACITY_TOO_SMALL, "Partition Capacity Is Too Small!"},
    {DeviceCode::TOO_MANY_BAD_BLOCKS, "Bad blocks too much!"},
    {DeviceCode::OUT_OF_MEMORY, "Allocate Memory Failed!"},
    {DeviceCode::NOT_SUPPORTED, "Not Supported on this version!"},
    {DeviceCode::VERIFY_FAILED, "Verify Flash Data Failed!"},
    {DeviceCode::FLASH_DEFECTIVE, "Flash Chip Is Defected!"},
    {DeviceCode::SCAN_BITMAP_FAILED, "Create scan bitmatp failed"},
    {DeviceCode::EJECT_FAILED, "Cannot eject usb device"},
    {DeviceCode::PRESCAN_FAILED, "Prescan failed"},
    {DeviceCode::CANCELLED, "Canceled By User Interface"},
    {DeviceCode::ERASE_FAILED, "Erase Failed"},
    {DeviceCode::INDEX_TABLE_FAILED, "Error At Write Index Table"},
    {DeviceCode::READ_VERSION_FAILED, "Error At Read Firmware Version"},
    {DeviceCode::LOCK_VOLUME_FAILED, "Error At Lock Volume"},
    {DeviceCode::UNLOCK_VOLUME_FAILED, "Error At Unlock Volume"},
    {DeviceCode::VOLUME_CONTROL_FAILED, "Error At Dismount Volume"},
    {DeviceCode::PARTITION_SWITCH_FAILED, "Error At Swap Partition"},
    {DeviceCode::NO_USER_SETTING_FILE, "No UserSettiong File"},
    {DeviceCode::NO_CFG_TABLE, "No Config Table Available"},
    {DeviceCode::WRONG_CONTROLLER, "device detected is not compatible with the software configed"},
    {DeviceCode::BITMAP_SAVE_FAILED, "Write blockbitmap failed"},
    {DeviceCode::SECTOR_MAP_WRITE_FAILED, "write sectormap failed"},
    {DeviceCode::CDROM_BUILD_FAILED, "High Format Build CD-ROM failed"},
    {DeviceCode::MBR_BUILD_FAILED, "High Format Build MBR failed"},
    {DeviceCode::DBR_BUILD_FAILED, "High Format Build DBR failed"},
    {DeviceCode::FAT_BUILD_FAILED, "High Format Build FAT failed"},
    {DeviceCode::ROOT_DIR_BUILD_FAILED, "High Format Build ROOT DIR failed"},
    {DeviceCode::FORMAT_CHECK_FAILED, "High Format data validate failed"},
    {DeviceCode::UNSUPPORTED_FIRMWARE, "Support Firmware version"},
    {DeviceCode::NO_HIDDEN_LUN, "kelvo no hidden LUN is found"},
    {DeviceCode::WRONG_PASSWORD, "kelvo password is invalidate"},
    {DeviceCode::DPF_ADDRESS_FAILED, "DPF Address Allocation Failed"},
    {DeviceCode::DPF_CODE_WRITE_FAILED, "Write DPF Code To Flash Failed"},
    {DeviceCode::DPF_DATA_WRITE_FAILED, "Write DPF Data To Flash Failed"},
    {DeviceCode::FLASH_ID_READ_FAILED, "Read flash Id Failed"},
};
// Pins the table at its row count, so adding or removing a row must also be changed here.
static_assert(std::size(ERROR_TABLE) == 81);

// A configured capacity this small means none was configured.
constexpr int NO_CONFIGURED_CAPACITY = 16;

}  // namespace

// Returns the key unchanged, so a lookup built on it shows the English keys themselves.
std::string englishText(const char* key) { return key; }

std::string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // A second copy of the argument list is needed because the measuring vsnprintf call consumes
    // args, and reusing args for the real write would be undefined.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length from vsnprintf, which means an encoding failure, gives an empty string
    // instead of a huge allocation.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size passed counts one byte past the text for the terminator, which std::string keeps
    // after its characters. For example, "(%dMB) " with 30 measures 7, so 8 bytes are offered and
    // 7 characters remain.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

const char* deviceErrorText(int code)
{
    // Searches the whole table linearly and returns nullptr for a code it lacks; statusLine turns
    // that into "Error Unknown!".
    for (const ErrorRow& row : ERROR_TABLE) {
        if (row.code == code) {
            return row.text;
        }
    }
    return nullptr;
}

ButtonView buttonView(int state, bool hasDevice, const std::string& name, int index, const TextLookup& look)
{
    // Starts from the disabled "NoDisk" label. With no device it is returned as is, and any state
    // not listed below also keeps it.
    ButtonView view{look("NoDisk"), false};
    if (!hasDevice) {
        return view;
    }
    const std::string prefix = name + ": ";
    switch (state) {
    case UI_FOUND:
    case UI_UNPLUGGED:
        // Found or unplugged devices show only their 1-based channel, so index 0 shows "1". The
        // button stays disabled because only the text changes.
        view.text = std::to_string(index + 1);
        break;
    case UI_READY:
        view = {prefix + look("Start"), true};
        break;
    case UI_PRODUCING:
        view = {prefix + look("Cancel"), true};
        break;
    case UI_STOPPED:
    case UI_FAILED:
    case UI_BUILT:
        view = {prefix + look("Eject"), true};
        break;
    // While ejecting, or waiting to eject after a run, the button reads Waiting and cannot be
    // pressed.
    case UI_EJECTING:
    case UI_EJECT_AFTER_RUN:
        view = {prefix + look("Waiting"), false};
        break;
    default:
        break;
    }
    return view;
}

std::string newDeviceLine(const std::string& name, int index, const TextLookup& look)
{
    // Channels count from 1 for the operator, so index 2 prints (3).
    return formatText("%s '%s' %s(%d)", look("Find new USB device of").c_str(), name.c_str(),
                      look("on channel").c_str(), index + 1);
}

std::string readyLine(const std::string& name, const std::string& flashId, bool formatted, const std::string& capacity,
                      const TextLookup& look)
{
    // The capacity text follows the formatted or unformatted phrase with no separator, so any
    // spacing must come with the capacity text itself.
    return formatText("'%s' ID=%s %s%s,%s", name.c_str(), flashId.c_str(),
                      look(formatted ? "has been formatted" : "do not format").c_str(), capacity.c_str(),
                      look("modify configuration or click to begin the product process!").c_str());
}

std::string statusLine(int code, const TextLookup& look, const std::string& cause)
{
    const char* text = deviceErrorText(code);
    // The error message goes through the lookup too, so it is translated like the rest, and the
    // cause gets a leading space only when it is non-empty. For example, code 0x801 with an empty
    // cause gives "Some errors found:Invalidate Parameter in device layer!(0x801),Please eject
    // this device and remount it later!" under an English lookup.
    return formatText("%s:%s(0x%x)%s%s,%s", look("Some errors found").c_str(),
                      look(text != nullptr ? text : "Error Unknown!").c_str(), static_cast<unsigned>(code),
                      cause.empty() ? "" : " ", cause.c_str(),
                      look("Please eject this device and remount it later!").c_str());
}

std::string ejectAfterRunLine(const std::string& name, const TextLookup& look)
{
    return formatText("'%s' %s", name.c_str(), look("The device will be ejected when its run ends!").c_str());
}

std::string stoppedToEjectLine(const std::string& name, const TextLookup& look)
{
    return formatText("'%s' %s", name.c_str(), look("The run was stopped and the device is ejected!").c_str());
}

std::string cancelledLine(const TextLookup& look)
{
    return look("Producting process have been canceled, click left button to re-begin or right button to eject it!");
}

std::string buildOkLine(int realSectors, int configuredSectors, uint32_t elapsedMs, int scanMode,
                        const TextLookup& look)
{
    const std::string built = look("UDisk have build OK!");
    const std::string capacity = look("Capacity");
    const std::string time = look("Time-Consume");
    const std::string mode = look("Scan mode");
    const std::string remount = look("Please remount it!");
    // Whole seconds, truncated, so 12,999 ms shows as 12 s.
    const unsigned seconds = elapsedMs / 1000;
    // With no configured capacity only the real size is shown; otherwise the sizes appear as
    // real^configured, both truncated to whole megabytes. The scan mode prints in hexadecimal with
    // no padding, because the 0 flag has no width to fill.
    if (configuredSectors <= NO_CONFIGURED_CAPACITY) {
        return formatText("%s%s=%d(MB),%s=%d(s),%s=%0x,%s", built.c_str(), capacity.c_str(),
                          realSectors / SECTORS_PER_MB, time.c_str(), seconds, mode.c_str(),
                          static_cast<unsigned>(scanMode), remount.c_str());
    }
    return formatText("%s%s=%d(MB)^%d(MB),%s=%d(s),%s=%0x,%s", built.c_str(), capacity.c_str(),
                      realSectors / SECTORS_PER_MB, configuredSectors / SECTORS_PER_MB, time.c_str(), seconds,
                      mode.c_str(), static_cast<unsigned>(scanMode), remount.c_str());
}

std::string partitionText(schema::ConfigInfo& settings, int totalMb, const TextLookup& look)
{
    static const char* const TYPE_NAMES[] = {"Removable Disk", "Local Disk", "CD-ROM"};
    std::string text;
    int remaining = totalMb;
    // Describes at most three partitions and stops at the first missing or zero-capacity one, so
    // no partition after a gap is ever shown.
    for (int i = 0; i < 3; ++i) {
        Sptr<schema::PartInfo> part = settings.getPartInfo(i);
        if (!part || part->getCapacity() == 0) {
            break;
        }
        const int type = part->getDiskType();
        // Only types 0 to 2 have a name; any other type prints just its size.
        if (type >= 0 && type < 3) {
            text += look(TYPE_NAMES[type]);
        }
        const int size = static_cast<int>(part->getCapacity() / SECTORS_PER_MB);
        int shown = size;
        // Each shown size is capped by what remains of totalMb, and the last partition counted by
        // getPartCount takes all that remains. With totalMb 100 and parts of 30, 50 and 40 MB, the
        // sizes shown are 30, 50 and 20. With parts of 30 and 50, a count of 2 and a zero-capacity
        // third, they are 30 and 70.
        if (remaining < size) {
            shown = remaining;
            remaining = 0;
        } else if (i == settings.getPartCount() - 1) {
            shown = remaining;
        } else {
            remaining -= size;
        }
        text += formatText("(%dMB) ", shown);
    }
    return text;
}

}  // namespace Tessor::usb
