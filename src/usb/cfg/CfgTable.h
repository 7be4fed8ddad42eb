// A device's configuration table: the one sector its controller boots from,
// laid out for the controller variant with the flash, LUN and code records,
// the USB descriptors and inquiry data, the build-information page offset
// and, for 6605, the MP3 record. It goes to the controller's RAM or to a
// flash page, and can be rebuilt from a sector read back from a device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "schema/base/Mutex.h"
#include "schema/base/SystemClock.h"
#include "schema/data/BaseCmdData.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/BootedFlash.h"
#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CfgCode.h"
#include "usb/cfg/CfgFlash.h"
#include "usb/cfg/CfgPartition.h"
#include "usb/cfg/CfgTableLayout.h"
#include "usb/cfg/DescriptorBlocks.h"

namespace Tessor::schema {
class Mp3Config;
}

namespace Tessor::usb {

enum CFG_TABLE_TYPE_T { CFG_TABLE_DEFAULT = 0, CFG_TABLE_DOWNLOADING = 1, CFG_TABLE_DEVICE = 2 };

class CfgTable : public schema::BaseCmdData {
public:
    static constexpr uint32_t kSignature = 0xA55AA55A;
    static constexpr int kChecksumOffset = 8;
    static constexpr int kPasswordChars = 17;
    // Room for the longest image (6726).
    static constexpr int kImageRoom = 513;

    CfgTable(schema::UsbDevice* device, const std::string& name, CFG_TABLE_TYPE_T type);
    // The table a device builds for itself ("ConfigTable"): the defaults, and
    // what the device and its run give it, nothing of a table it held before.
    static Sptr<CfgTable> ownOf(schema::UsbDevice* device);
    // Rebuilt from a sector the device returned ("CfgTable(r)").
    CfgTable(schema::UsbDevice* device, const void* raw);
    // Whether the sector it was rebuilt from could be read: laid out for the
    // station's controller, and with a device, of a flash it can have.
    bool isReadBack() const { return m_readBack; }
    ~CfgTable() override;

    using schema::BaseCmdData::checkSum;

    int myInit() override;
    void debug() override;
    // The image length (512, 513 for 6726), -1 for a chip set without a table.
    int serialize(void* buffer) override;
    void checkSum(unsigned char* buffer) override;
    // The checksum word of a table sector: the XOR of its first 128 words but itself.
    static uint32_t checksumOf(const unsigned char* sector);
    // Whether a sector carries both signatures and its checksum.
    static bool isSealed(const unsigned char* sector);
    // Stores the checksum word of a table sector.
    static void seal(unsigned char* sector);
    // The build information's page counted from the table's, in one byte.
    static unsigned char pageOffsetBetween(const Sptr<schema::BaseAddress>& table,
                                           const Sptr<schema::BaseAddress>& build, int pagesPerBlock);
    // The table sector `image` of `variant`, with code-control record
    // `code`, laid out for the copy at `copy`'s places: the fields that name
    // the copy's own places and its build information's page offset are
    // the copy's, every other byte is the image's; not sealed.
    static std::vector<unsigned char> placedImage(CfgVariant variant, std::vector<unsigned char> image,
                                                  const CodeCtrl& code, const AllocatAddress& copy, int pagesPerBlock);
    int reverseSerialize(void* raw) override;
    // The records, descriptors and build-information offset of a table
    // sector, nothing else: the device and its pages are left as they are.
    // The image length, -1 for a chip set without a table.
    int takeImage(const void* raw);
    schema::DeviceResult update(schema::UsbDevice* device) override;
    // What the run's settings put into the table: the serial number, taken
    // from the station's counter at each call, the password, the USB ids and
    // strings and the inquiry data. A run takes them once, before it lays out
    // its first copy, so that every copy carries the one number. Fails with
    // DeviceCode::NO_USER_SETTING_FILE and the cause when the device gets no
    // serial number.
    schema::DeviceResult takeRunSettings();
    // Lays the table out for the device: flash, units and build information;
    // the code control is left as it is. Fails with
    // DeviceCode::CAPACITY_TOO_SMALL when the run settings cannot be laid out
    // as LUNs, and with CFG_TABLE_WRITE_FAILED when no table is laid out for
    // the chip set.
    schema::DeviceResult finish(schema::UsbDevice* device) override;
    // The same, with the code control laid out for the copy of the system
    // area at the addresses of `copy`.
    schema::DeviceResult finish(schema::UsbDevice* device, const Sptr<AllocatAddress>& copy);
    // The table for a scan; fails as `update`.
    schema::DeviceResult update4Scan(schema::UsbDevice* device, bool flag);
    void update4HighFormat(schema::UsbDevice* device);
    schema::DeviceResult writeFlash(schema::UsbDevice* device) override;
    // Compares the sector read back with the table as it is laid out now.
    schema::DeviceResult validateFlash(schema::UsbDevice* device) override;
    // The table serialised and checksummed as it is laid out now; none for a
    // chip set without a table.
    [[nodiscard]] std::optional<std::vector<uint8_t>> sealedImage();
    // Programs a table image at `page` (on triple-level-cell flash its
    // partner page first), or reads it back and compares it; fails with `code`.
    [[nodiscard]] schema::DeviceResult writeImage(schema::UsbDevice* device, const Sptr<schema::BaseAddress>& page,
                                                  const std::vector<uint8_t>& image, int code);
    [[nodiscard]] schema::DeviceResult validateImage(schema::UsbDevice* device,
                                                     const Sptr<schema::BaseAddress>& page,
                                                     const std::vector<uint8_t>& image, int code);

    Sptr<CfgCode> getCodeCtrl() const { return m_code; }
    Sptr<CfgPartition> getPartitionCtrl() const { return m_partition; }
    Sptr<CfgFlash> getFlashCtrl() const { return m_flash; }
    Sptr<BuildInfo> getBuildInfo() const { return m_buildInfo; }
    _CFG_TBL_INFO* getCfgTblInfo() { return &m_cfgTblInfo; }
    CFG_INFO_V31* getCfgInfoV31() { return &m_v31; }
    CFG_INFO_V31* getCfgInfo6605() { return &m_6605; }
    unsigned char getPageOffset4Build() const { return m_pageOffset4Build; }
    // True when the firmware booted from this table reads raw flash
    // addresses in multi-plane blocks (block mode over several planes).
    bool groupsRawAddresses() const;
    // The sector of each page the system area's pieces start at.
    int startSector() const;
    int getCodeLength() const;
    int getCapacity() const;
    CFG_TABLE_TYPE_T getType() const { return m_type; }
    void setType(CFG_TABLE_TYPE_T type) { m_type = type; }
    void setMp3CfgTable(Sptr<schema::Mp3Config> config) { m_mp3 = config; }
    Sptr<schema::Mp3Config> getMp3CfgTable() const { return m_mp3; }
    // Empty for chip set 2 and chip sets outside 1 to 7.
    std::optional<CfgVariant> getVariant() const { return m_variant; }
    // The flash as the firmware booted from this table reads it, through
    // which the table's own pages (flag table, build information) were last
    // read back from the device; none for a table not read back.
    const std::optional<BootedFlash>& readThrough() const { return m_readThrough; }

    // The string forms: the encoders return the characters stored, the
    // decoders bLength; `text` holds the form's characters and a zero.
    static int encodeStringDescritor(__STRING_DESCRIPTOR* form, const char* text);
    static int encodeStringDescritor(_USB_STRING_PRODUCT* form, const char* text);
    static int encodeStringDescritor(_USB_STRING_MANUFACT* form, const char* text);
    static int encodeStringDescritor(_USB_STRING_SERIAL* form, const char* text);
    static int decodeStringDescritor(const __STRING_DESCRIPTOR* form, char* text);
    static int decodeStringDescritor(const _USB_STRING_PRODUCT* form, char* text);
    static int decodeStringDescritor(const _USB_STRING_MANUFACT* form, char* text);
    static int decodeStringDescritor(const _USB_STRING_SERIAL* form, char* text);
    // Hex dump of a table sector (or a version block, which carries one) with
    // the password text left out.
    static void dumpSector(const void* sector, int length, const char* title);
    // A copy of a table sector with the password text zeroed, for what
    // leaves the device: dumps and saved images.
    static std::vector<uint8_t> withoutPassword(const void* sector, int length);
    // The automatic serial number of a clock reading (its serial counter in
    // place of the milliseconds): 16 digits.
    static std::string autoSerialNumber(const schema::SystemClock& clock);

private:
    void loadDescriptorDefaults();
    CFG_INFO_V31* descriptorBlock144();
    void computePageOffset4Build();
    void saveImage(schema::UsbDevice* device, const std::vector<uint8_t>& image);
    int allocateUserDiskAddresses();
    schema::DeviceResult layOut(schema::UsbDevice* device, const Sptr<AllocatAddress>& copy);
    CodeAllocation codeAllocation(schema::UsbDevice* device, const Sptr<AllocatAddress>& copy) const;

    // Settings of the run (CfgTableSettings.cpp).
    void updateConfigData();
    void setFirmwareVersoin();
    // Fails with DeviceCode::NO_USER_SETTING_FILE and the cause when the
    // device's serial number could not be kept for the runs to come.
    schema::DeviceResult takeSerialNumber(const schema::ConfigInfo& settings);
    void takePassword(schema::ConfigInfo& settings);
    void takeInquiry(const schema::ConfigInfo& settings, InquiryData& inquiry);

    CFG_TABLE_TYPE_T m_type;
    std::optional<CfgVariant> m_variant;
    _CFG_TBL_INFO m_cfgTblInfo{};
    CFG_INFO_V31 m_v31{};
    CFG_INFO_V31 m_6605{};
    Sptr<CfgCode> m_code;
    Sptr<CfgPartition> m_partition;
    Sptr<CfgFlash> m_flash;
    Sptr<schema::Mp3Config> m_mp3;
    Sptr<BuildInfo> m_buildInfo;
    unsigned char m_pageOffset4Build = 0;
    bool m_readBack = false;
    std::optional<BootedFlash> m_readThrough;
    // The code factory's default table is sent by every device thread at once.
    Tessor::Threads::Mutex m_imageLock;
};

}  // namespace Tessor::usb
