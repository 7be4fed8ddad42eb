// The configuration table's link with the run settings: serial number,
// password, USB ids and strings, inquiry data and firmware revision, and the
// settings rebuilt from a table read back from a device.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/ByteOrder.h"
#include "platform/taval/Taval.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/profile/uniSerialNO.h"

namespace Tessor::usb {

using schema::ConfigInfo;
using schema::DeviceResult;
using schema::PartInfo;

namespace {

// A serial label is cut to this many characters before the number is appended to it.
constexpr int kLabelChars = 10;
constexpr int kPartitions = 4;
// Byte length given to string descriptors whose form sets kFixedLength, whatever the text's real
// length is.
constexpr uint8_t kFixedLength = 0x22;

// Every inquiry block starts from these 36 bytes. takeInquiry then overwrites the vendor and
// product text, and takeRunSettings overwrites the device type, removable flag and revision.
const uint8_t kInquiryDefault[36] = {0x00, 0x80, 0x02, 0x02, 0x1F, 0x00, 0x00, 0x00, 'G', 'e', 'n', 'e',
                                     'r',  'i',  'c',  ' ',  'F',  'l',  'a',  's',  'h', ' ', 'M', 'P',
                                     '3',  ' ',  ' ',  '2',  '.',  '0',  ' ',  ' ',  '6', '.', '0', '0'};

// Copies at most `max` characters of `text` into a field cleared first.
int copyText(char* field, size_t size, const std::string& text, size_t max)
{
    std::memset(field, 0, size);
    // The copy is limited by the text, by max and by the field size. If max equals size, no
    // terminating zero is left.
    const size_t n = std::min({text.size(), max, size});
    std::memcpy(field, text.data(), n);
    return static_cast<int>(n);
}

template <class Form>
int encode(Form* form, const char* text)
{
    // Takes at most Form::kChars characters. Each one goes into an even byte and the odd byte
    // stays zero, so "ABC" becomes 41 00 42 00 43 00 with bLength 6 when the form has no fixed
    // length.
    const int n = static_cast<int>(strnlen(text, Form::kChars));
    std::memset(form->text, 0, sizeof form->text);
    for (int i = 0; i < n; ++i) {
        form->text[2 * i] = static_cast<uint8_t>(text[i]);
    }
    form->bLength = Form::kFixedLength ? kFixedLength : static_cast<uint8_t>(2 * n);
    return n;
}

template <class Form>
int decode(const Form* form, char* text)
{
    std::memset(text, 0, Form::kChars + 1);
    // Takes every second byte up to bLength and at most kChars characters, so `text` must hold
    // kChars + 1 bytes. It returns the byte length, not the number of characters the way encode
    // does.
    for (int i = 0; i < form->bLength && i / 2 < Form::kChars; i += 2) {
        text[i / 2] = static_cast<char>(form->text[i]);
    }
    return form->bLength;
}

void setIds(DeviceDescriptor& d, int vendor, int product)
{
    // USB descriptor ids are stored little-endian, and anything above 16 bits is dropped.
    putFieldAt<Le16>(d.idVendor, static_cast<uint16_t>(vendor));
    putFieldAt<Le16>(d.idProduct, static_cast<uint16_t>(product));
}

int vendorOf(const DeviceDescriptor& d) { return fieldAt<Le16>(d.idVendor); }
int productOf(const DeviceDescriptor& d) { return fieldAt<Le16>(d.idProduct); }

// The device's firmware version number; the variant's while none was read.
int firmwareOf(schema::UsbDevice* device, std::optional<CfgVariant> variant)
{
    // A version the device reported takes precedence over the table's variant. With neither, the
    // result is 0.
    if (device != nullptr && device->getVersion()) {
        return device->getVersion()->getVersionNumber();
    }
    return variant ? ChipSetCapabilities::of(*variant).firmware : 0;
}

}  // namespace

// Each overload forwards to encode or decode, which use that form's kChars and kFixedLength.
int CfgTable::encodeStringDescritor(__STRING_DESCRIPTOR* form, const char* text) { return encode(form, text); }
int CfgTable::encodeStringDescritor(_USB_STRING_PRODUCT* form, const char* text) { return encode(form, text); }
int CfgTable::encodeStringDescritor(_USB_STRING_MANUFACT* form, const char* text) { return encode(form, text); }
int CfgTable::encodeStringDescritor(_USB_STRING_SERIAL* form, const char* text) { return encode(form, text); }
int CfgTable::decodeStringDescritor(const __STRING_DESCRIPTOR* form, char* text) { return decode(form, text); }
int CfgTable::decodeStringDescritor(const _USB_STRING_PRODUCT* form, char* text) { return decode(form, text); }
int CfgTable::decodeStringDescritor(const _USB_STRING_MANUFACT* form, char* text) { return decode(form, text); }
int CfgTable::decodeStringDescritor(const _USB_STRING_SERIAL* form, char* text) { return decode(form, text); }

std::string CfgTable::autoSerialNumber(const schema::SystemClock& clock)
{
    char text[40];
    // Four digits each for year and milliseconds and two for the other fields give 16 characters
    // when each value fits its width: hour 9, minute 5 and milliseconds 42 end the text in
    // 09050042. The substr keeps the length at 16 when a field is wider.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%04d", clock.year, clock.month, clock.day, clock.hour,
                  clock.minute, clock.milliseconds);
    return std::string(text).substr(0, 16);
}

void CfgTable::setFirmwareVersoin()
{
    // Without a variant, every inquiry block keeps the revision of the default bytes.
    if (!m_variant) {
        return;
    }
    const char* revision = ChipSetCapabilities::of(*m_variant).revision;
    // Only the inquiry block that the variant's layout names gets the chip set's 4-character
    // revision.
    switch (CfgTableLayout::of(*m_variant).descriptorBlock) {
    case CfgTableLayout::TBL_INFO: std::memcpy(m_cfgTblInfo.inquiry.revision, revision, 4); break;
    case CfgTableLayout::INFO_V31:
        if (*m_variant == CfgVariant::V6716V31) {
            CPLOG(7, "version for 6716V31");
        }
        std::memcpy(m_v31.inquiry.revision, revision, 4);
        break;
    case CfgTableLayout::INFO_6605: std::memcpy(m_6605.inquiry.revision, revision, 4); break;
    }
}

DeviceResult CfgTable::takeSerialNumber(const ConfigInfo& settings)
{
    char* field = m_cfgTblInfo.serialNumber;
    const size_t size = sizeof m_cfgTblInfo.serialNumber;
    // The field is cleared first, so any refusal below leaves the table with no serial number.
    std::memset(field, 0, size);
    // Two devices with one serial number would conflict on a host, and a
    // number the next run could hand out again never reaches the device;
    // the next fill asks again.
    const auto refused = [](const DeviceResult& failure) {
        CPLOG(3, "No serial number for the device: %s", failure.cause().c_str());
        return failure;
    };
    const int mode = settings.getSnMode();
    const Sptr<schema::uniSerialNO> numbers = settings.getSerialNumbers();
    const bool counted =
        mode == schema::SN_MODE_AUTO || mode == schema::SN_MODE_FIXED || mode == schema::SN_MODE_INCREMENT;
    // AUTO, FIXED and INCREMENT all draw from the run's serial-number source, so without one no
    // number is placed.
    if (counted && !numbers) {
        return refused(DeviceResult::failure(schema::DeviceCode::NO_USER_SETTING_FILE,
                                             "no serial numbers are handed to the settings of this run"));
    }
    const std::string label = settings.getSerialNoLabel().substr(0, kLabelChars);
    switch (mode) {
    case schema::SN_MODE_AUTO: {
        CPLOG(7, "Auto Serial Number");
        const auto serial = numbers->takeAutoSerialNO(*schema::SystemInfo::getSystemClock(nullptr));
        if (!serial.result().ok()) {
            return refused(serial.result());
        }
        // The number is built from the clock that the serial source hands back, not from a fresh
        // reading, and one byte of the field is kept for the terminator.
        copyText(field, size, autoSerialNumber(serial.number()), size - 1);
        break;
    }
    case schema::SN_MODE_FIXED: {
        CPLOG(7, "Fixed Serial Number");
        // Used up, the counter stands past the last number.
        const uint32_t fixed = numbers->peekSerialNO().value_or(schema::uniSerialNO::LAST_SERIAL + 1);
        char start[9];
        hexInt2String(start, schema::packSerialNumber(fixed));
        copyText(field, size, label + start, size);
        break;
    }
    case schema::SN_MODE_INCREMENT: {
        CPLOG(7, "Increcement Serial Number");
        const auto number = numbers->takeSerialNO();
        if (!number.result().ok()) {
            return refused(number.result());
        }
        char text[16];
        // Zero-padded to eight digits: label "ABC" and number 42 give "ABC00000042".
        std::snprintf(text, sizeof text, "%08u", number.number());
        copyText(field, size, label + text, size);
        break;
    }
    default:
        // An unknown mode leaves the field empty but still returns success.
        CPLOG(4, "Serial Mode Failed");
        break;
    }
    return DeviceResult::success();
}

void CfgTable::takePassword(ConfigInfo& settings)
{
    // Only the first encrypted unit matters: its password is stored once and the loop stops. With
    // no encrypted unit, no password is written.
    for (int i = 0; i < kPartitions; ++i) {
        Sptr<PartInfo> part = settings.getPartInfo(i);
        if (!part || !part->getIsEncrypted()) {
            continue;
        }
        // Firmware whose row sets passwordInBuildInfo keeps the password in the build information.
        // All others keep it in the table's own field, limited to kPasswordChars.
        const ChipSetCapabilities* firmware = ChipSetCapabilities::ofFirmware(firmwareOf(getDevice(), m_variant));
        if (firmware != nullptr && firmware->passwordInBuildInfo) {
            m_buildInfo->setPassword(settings.getPassword());
        } else {
            copyText(m_cfgTblInfo.password, sizeof m_cfgTblInfo.password, settings.getPassword(), kPasswordChars);
        }
        break;
    }
    CPLOG(7, "update password from Cfg");
}

void CfgTable::takeInquiry(const ConfigInfo& settings, InquiryData& inquiry)
{
    // Starts from the default bytes, so anything the settings do not supply keeps its default
    // value.
    std::memcpy(&inquiry, kInquiryDefault, sizeof inquiry);
    const int vendor =
        copyText(inquiry.vendor, sizeof inquiry.vendor, settings.getVendorString(), InquiryData::kVendorChars);
    CPLOG(7, "VendorString : %s(%d)", settings.getVendorString().c_str(), vendor);
    const int product =
        copyText(inquiry.product, sizeof inquiry.product, settings.getProductString(), InquiryData::kProductChars);
    CPLOG(7, "ProductString : %s(%d)", settings.getProductString().c_str(), product);
}

DeviceResult CfgTable::takeRunSettings()
{
    schema::UsbDevice* device = getDevice();
    TESSOR_ASSERT(device != nullptr);
    Sptr<ConfigInfo> settings = device->getConfigInfo();
    TESSOR_ASSERT(settings);
    // The serial number must come first, because its text is encoded into the serial descriptors
    // below. If it fails, nothing else in the table is touched.
    if (DeviceResult serial = takeSerialNumber(*settings); !serial.ok()) {
        return serial;
    }
    takePassword(*settings);

    // The same vendor and product ids go into all four device descriptors, so the table is correct
    // whichever block the firmware reads.
    const int vendor = settings->getVendorCode() & 0xFFFF;
    const int product = settings->getProductCode() & 0xFFFF;
    setIds(m_cfgTblInfo.device, vendor, product);
    setIds(m_cfgTblInfo.device2, vendor, product);
    setIds(m_v31.device, vendor, product);
    setIds(m_6605.device, vendor, product);

    const char* vendorText = settings->getVendorString().c_str();
    const char* productText = settings->getProductString().c_str();
    const char* serialText = m_cfgTblInfo.serialNumber;
    encodeStringDescritor(&m_cfgTblInfo.manufacturer, vendorText);
    encodeStringDescritor(&m_cfgTblInfo.product, productText);
    encodeStringDescritor(&m_cfgTblInfo.serial, serialText);
    // m_6605 has the same block type as m_v31, so one loop fills both.
    for (CFG_INFO_V31* block : {&m_v31, &m_6605}) {
        encodeStringDescritor(&block->manufacturer, vendorText);
        encodeStringDescritor(&block->product, productText);
        encodeStringDescritor(&block->serial, serialText);
    }

    for (InquiryData* inquiry : {&m_cfgTblInfo.inquiry, &m_v31.inquiry, &m_6605.inquiry}) {
        takeInquiry(*settings, *inquiry);
    }
    // Must run after takeInquiry, which copies the default bytes over every inquiry block,
    // revision included.
    setFirmwareVersoin();

    Sptr<PartInfo> first = settings->getPartInfo(0);
    // Without a first unit, the disk counts as local: device type 0x00 and not removable.
    const int diskType = first ? first->getDiskType() : schema::DISK_LOCAL;
    for (InquiryData* inquiry : {&m_cfgTblInfo.inquiry, &m_v31.inquiry, &m_6605.inquiry}) {
        // A CD-ROM unit reports device type 0x05. Any type other than local is marked removable
        // with 0x80.
        inquiry->deviceType = diskType == schema::DISK_CDROM ? 0x05 : 0x00;
        inquiry->removable = diskType == schema::DISK_LOCAL ? 0x00 : 0x80;
    }
    return DeviceResult::success();
}

void CfgTable::updateConfigData()
{
    schema::UsbDevice* device = getDevice();
    TESSOR_ASSERT(device != nullptr);
    Sptr<ConfigInfo> settings(new ConfigInfo());
    char text[InquiryData::kProductChars + 2];
    // The descriptors are read from the block of the firmware's variant.
    const ChipSetCapabilities* firmware = ChipSetCapabilities::ofFirmware(firmwareOf(device, m_variant));
    const std::optional<CfgTableLayout::Descriptors> descriptors =
        firmware != nullptr ? std::optional(CfgTableLayout::of(firmware->variant).descriptorBlock) : std::nullopt;
    // Any layout other than INFO_6605 reads from the V31 block. The TBL_INFO case below reads
    // neither.
    const CFG_INFO_V31* block = descriptors == CfgTableLayout::INFO_6605 ? &m_6605 : &m_v31;
    if (descriptors == CfgTableLayout::TBL_INFO) {
        const _CFG_TBL_INFO& t = m_cfgTblInfo;
        // In this layout the table's serial-number field becomes the label, read up to its full
        // size because it may have no terminating zero.
        settings->setSerialNoLabel(std::string(t.serialNumber, strnlen(t.serialNumber, sizeof t.serialNumber)));
        settings->setVendorCode(vendorOf(t.device));
        settings->setProductCode(productOf(t.device));
        decodeStringDescritor(&t.manufacturer, text);
        settings->setVendorString(text);
        decodeStringDescritor(&t.product, text);
        settings->setProductString(text);
    } else if (descriptors) {
        settings->setVendorCode(vendorOf(block->device));
        settings->setProductCode(productOf(block->device));
        decodeStringDescritor(&block->manufacturer, text);
        settings->setVendorString(text);
        decodeStringDescritor(&block->product, text);
        settings->setProductString(text);
        decodeStringDescritor(&block->serial, text);
        settings->setSerialNoLabel(text);
    } else {
        CPLOG(7, "unknown hw version when update config info");
    }
    const char* password = m_buildInfo->getPassword();
    settings->setPassword(std::string(password, strnlen(password, BuildInfo::kPasswordSize)));
    CPLOG(7, "After reversalSerialized : product : %s;\tVendor : %s", settings->getProductString().c_str(),
          settings->getVendorString().c_str());

    // Clears what the new settings object holds before the units read from the table are added.
    settings->clearData();
    // The units' sizes are the device's word: their sum may pass an int.
    int64_t capacity = 0;
    for (const Sptr<PartInfo>& part : m_partition->getPartitions()) {
        settings->addPartInfo(part);
        capacity += part->getCapacity();
    }
    // Clamped to INT_MAX: two units of 0x60000000 sum to 0xC0000000, which becomes INT_MAX.
    const int total = static_cast<int>(std::min<int64_t>(capacity, INT_MAX));
    settings->setRealCapacity(total);
    settings->setConfigCapacity(total);
    // A layout read from a device is one of sizes: fitted to the device's
    // sectors again, each unit keeps its own.
    settings->setCapacityPolicy(schema::CAPACITY_BEGIN_IS_FIRST);
    (void)device->setConfigInfo(settings);  // the settings read back are installed as they are
}

}  // namespace Tessor::usb
