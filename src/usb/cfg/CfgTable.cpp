/*
 * Builds and reads the configuration table as one sector image. Three child items, for flash,
 * partition and code control, are chosen by the chip set's variant; descriptor defaults, build
 * info and an MP3 configuration sit beside them. Going out, finish or update4Scan brings the items
 * up to date, sealedImage serializes them and adds the checksum, writeFlash sends the image to RAM
 * or programs flash, and validateFlash compares it with a read-back. Coming in, the raw
 * constructor decodes an image, checks its flash geometry, and reads the system pages through the
 * firmware the table booted. Without a variant, most operations fail or do nothing.
 */
#include "usb/cfg/CfgTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/Mp3Config.h"
#include "schema/device/UsbDevice.h"
#include "usb/dpf/DpfDevice.h"
#include "usb/cfg/AddressFactory.h"
#include "usb/cfg/BootedFlash.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cfg/CfgCode6605.h"
#include "usb/cfg/CfgCode6706.h"
#include "usb/cfg/CfgCode6716.h"
#include "usb/cfg/CfgCode6716V31.h"
#include "usb/cfg/CfgCode6716V32.h"
#include "usb/cfg/CfgCode6726.h"
#include "usb/cfg/CfgFlash6605.h"
#include "usb/cfg/CfgFlash6706.h"
#include "usb/cfg/CfgFlash6716.h"
#include "usb/cfg/CfgFlash6716V31.h"
#include "usb/cfg/CfgFlash6716V32.h"
#include "usb/cfg/CfgFlash6726.h"
#include "usb/cfg/CfgPartition6605.h"
#include "usb/cfg/CfgPartition6706.h"
#include "usb/cfg/CfgPartition6716.h"
#include "usb/cfg/CfgPartition6716V31.h"
#include "usb/cfg/CfgPartition6716V32.h"
#include "usb/cfg/CfgPartition6726.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cfg/TlcPages.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/cmd/SetList.h"

namespace Tessor::usb {

using schema::BaseAddress;
using schema::SystemInfo;

namespace {

constexpr int kFileNameMax = 50;

struct Items {
    CfgPartition* partition;
    CfgFlash* flash;
    CfgCode* code;
};

// The caller takes ownership of the three raw pointers; an unhandled variant yields all nulls.
Items itemsOf(CfgVariant variant, CfgTable* table)
{
    switch (variant) {
    case CfgVariant::V6706: return {new CfgPartition6706(table), new CfgFlash6706(table), new CfgCode6706(table)};
    case CfgVariant::V6716: return {new CfgPartition6716(table), new CfgFlash6716(table), new CfgCode6716(table)};
    case CfgVariant::V6716V31:
        return {new CfgPartition6716V31(table), new CfgFlash6716V31(table), new CfgCode6716V31(table)};
    case CfgVariant::V6716V32:
        return {new CfgPartition6716V32(table), new CfgFlash6716V32(table), new CfgCode6716V32(table)};
    case CfgVariant::V6726: return {new CfgPartition6726(table), new CfgFlash6726(table), new CfgCode6726(table)};
    case CfgVariant::V6605: return {new CfgPartition6605(table), new CfgFlash6605(table), new CfgCode6605(table)};
    }
    return {};
}

// 16-bit characters of a default string descriptor.
template <class Form>
void defaultString(Form& form, uint8_t bLength, const char* text)
{
    // The memset leaves the high byte of every 16-bit unit at zero. bLength is taken as given and
    // not computed from the text.
    std::memset(&form, 0, sizeof form);
    form.bLength = bLength;
    form.bDescriptorType = 3;
    for (int i = 0; text[i] != '\0'; ++i) {
        form.text[2 * i] = static_cast<uint8_t>(text[i]);
    }
}

const uint8_t kDeviceDescriptor[18] = {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x7E,
                                       0x2B, 0x15, 0x4C, 0x00, 0x00, 0x01, 0x02, 0x03, 0x01};
const uint8_t kLanguage[4] = {0x04, 0x03, 0x09, 0x04};

}  // namespace

CfgTable::CfgTable(schema::UsbDevice* device, const std::string& name, CFG_TABLE_TYPE_T type)
    : BaseCmdData(device, name), m_type(type)
{
    init();
}

Sptr<CfgTable> CfgTable::ownOf(schema::UsbDevice* device)
{
    // The CFG_TABLE_DEVICE type makes writeFlash program flash rather than RAM.
    return Sptr<CfgTable>(new CfgTable(device, "ConfigTable", CFG_TABLE_DEVICE));
}

CfgTable::CfgTable(schema::UsbDevice* device, const void* raw)
    : BaseCmdData(device, "CfgTable(r)"), m_type(CFG_TABLE_DOWNLOADING)
{
    init();
    // reverseSerialize only reads through the pointer. When a device is present, it also switches
    // m_type to CFG_TABLE_DEVICE through allocateUserDiskAddresses.
    m_readBack = reverseSerialize(const_cast<void*>(raw)) >= 0;
    debug();
}

CfgTable::~CfgTable() { CPLOG(7, "Destructing %s CfgTable.....", getName()); }

int CfgTable::myInit()
{
    m_length = kImageRoom;
    const int chipSet = schema::UsbConfiguration::instance()->getChipSet();
    // An empty result means this chip set has no table; the items then stay unset, and serialize,
    // takeImage and layOut refuse to run.
    m_variant = CfgTableLayout::variantOf(chipSet);
    clearData();
    if (m_variant) {
        CPLOG(7, "%s for %s", getName(), ChipSetCapabilities::of(*m_variant).name);
        const Items items = itemsOf(*m_variant, this);
        m_partition = Sptr<CfgPartition>(items.partition);
        m_flash = Sptr<CfgFlash>(items.flash);
        m_code = Sptr<CfgCode>(items.code);
        // Adding order sets the order in which update visits the items: flash, then partition,
        // then code.
        addData(Sptr<schema::BaseData>(m_flash));
        addData(Sptr<schema::BaseData>(m_partition));
        addData(Sptr<schema::BaseData>(m_code));
    } else {
        CPLOG(3, "%s: chip set %d has no configuration table", getName(), chipSet);
    }
    loadDescriptorDefaults();
    setFirmwareVersoin();
    m_buildInfo = Sptr<BuildInfo>(new BuildInfo(this));
    m_mp3 = Sptr<schema::Mp3Config>(new schema::Mp3Config("Default Mp3 Config"));
    // Brings the items up to date only when there is both a device and a variant, and reports that
    // result through negated(); otherwise it returns 0.
    return getDevice() != nullptr && m_variant ? update(getDevice()).negated() : 0;
}

void CfgTable::loadDescriptorDefaults()
{
    if (!m_variant) {
        return;
    }
    switch (CfgTableLayout::of(*m_variant).descriptorBlock) {
    case CfgTableLayout::TBL_INFO: {
        CPLOG(7, "%s for 6706/6716", getName());
        _CFG_TBL_INFO& t = m_cfgTblInfo;
        std::memset(&t, 0, sizeof t);
        std::memcpy(&t.device, kDeviceDescriptor, sizeof t.device);
        std::memcpy(&t.device2, kDeviceDescriptor, sizeof t.device2);
        std::memcpy(&t.language, kLanguage, sizeof kLanguage);
        defaultString(t.manufacturer, 0x0D, "USB 2.0");
        defaultString(t.product, 0x14, "Flash Disk");
        defaultString(t.serial, 0x20, "2009052101010100");
        break;
    }
    case CfgTableLayout::INFO_V31:
    case CfgTableLayout::INFO_6605: {
        const bool is6605 = *m_variant == CfgVariant::V6605;
        if (!is6605) {
            CPLOG(7, "%s for 6716V31/6716V32/6726", getName());
        }
        // V6605 fills m_6605 and the other 144-byte layouts fill m_v31.
        CFG_INFO_V31& b = *descriptorBlock144();
        std::memset(&b, 0, sizeof b);
        std::memcpy(&b.device, kDeviceDescriptor, sizeof b.device);
        std::memcpy(b.language, kLanguage, sizeof kLanguage);
        if (is6605) {
            defaultString(b.manufacturer, 0x12, "Generic");
            defaultString(b.product, 0x22, "Tessor MP3Player");
            defaultString(b.serial, 0x22, "2009011011000000");
        } else {
            // Unlike defaultString, these bytes are copied as single 8-bit characters with a fixed
            // bLength.
            b.manufacturer.bLength = 0x10;
            b.manufacturer.bDescriptorType = 3;
            std::memcpy(b.manufacturer.text, "USB 2.0", 7);
            defaultString(b.product, 0x14, "Flash Disk");
            defaultString(b.serial, 0x20, "2009052101010100");
        }
        const uint8_t head[8] = {0x00, 0x80, 0x02, 0x02, 0x1F, 0x00, 0x00, 0x00};
        std::memcpy(&b.inquiry, head, sizeof head);
        std::memcpy(b.inquiry.vendor, "Generic Flash MP3  2.0  6.00", 28);
        break;
    }
    }
}

CFG_INFO_V31* CfgTable::descriptorBlock144()
{
    return m_variant == CfgVariant::V6605 ? &m_6605 : &m_v31;
}

// Gives 0 when no code item was built.
int CfgTable::getCodeLength() const { return m_code ? m_code->getSectorNumber4ExternalCode() : 0; }

int CfgTable::getCapacity() const
{
    schema::UsbDevice* device = getDevice();
    Sptr<schema::ConfigInfo> settings = device != nullptr ? device->getConfigInfo() : Sptr<schema::ConfigInfo>();
    return settings ? settings->getRealCapacity() : 0;
}

unsigned char CfgTable::pageOffsetBetween(const Sptr<BaseAddress>& table, const Sptr<BaseAddress>& build,
                                          int pagesPerBlock)
{
    if (!build || !table) {
        return 0;
    }
    // Example with 64 pages per block: table at block 10 page 3 and build info at block 11 page 1
    // gives 64 + 1 - 3 = 62.
    const int pages =
        (build->getBlockNo() - table->getBlockNo()) * pagesPerBlock + build->getPageNo() - table->getPageNo();
    // Only the low 8 bits are kept, so 300 becomes 44 and -2 becomes 254.
    return static_cast<unsigned char>(pages & 0xFF);
}

// The image is taken by value, so the caller's copy is unchanged. It is padded to at least one
// sector, and only the code-control record and the page-offset byte are rewritten.
std::vector<unsigned char> CfgTable::placedImage(CfgVariant variant, std::vector<unsigned char> image,
                                                 const CodeCtrl& code, const AllocatAddress& copy, int pagesPerBlock)
{
    const CfgTableLayout layout = CfgTableLayout::of(variant);
    image.resize(std::max(image.size(), size_t(SECTOR_BYTES)));
    const CodeCtrl placed = CfgCode::placedAt(code, variant, copy, pagesPerBlock);
    (void)CodeCtrlLayout::write(variant, placed, image.data() + layout.codeCtrl);  // the record's length
    image[size_t(layout.pageOffset4Build)] =
        pageOffsetBetween(copy.getCfgTableAddress(), copy.getBuildInfoAddress(), pagesPerBlock);
    return image;
}

void CfgTable::computePageOffset4Build()
{
    // Runs inside serialize, so every image carries the offset between the current table and
    // build-info addresses.
    m_pageOffset4Build = pageOffsetBetween(getAddress(), m_buildInfo->getAddress(), m_flash->record().wPagesPerBlock);
    CPLOG(7, "Page Offset for BuildInfo is %d", m_pageOffset4Build);
}

int CfgTable::serialize(void* buffer)
{
    if (!m_variant) {
        CPLOG(3, "%s: no configuration table is laid out for this chip set", getName());
        return -1;
    }
    const CfgTableLayout layout = CfgTableLayout::of(*m_variant);
    computePageOffset4Build();
    uint8_t* sector = static_cast<uint8_t*>(buffer);
    // Only imageLength bytes are cleared; the checksum is added later by checkSum, in sealedImage.
    std::memset(sector, 0, layout.imageLength);
    switch (layout.descriptorBlock) {
    case CfgTableLayout::TBL_INFO: std::memcpy(sector + layout.descriptors, &m_cfgTblInfo, sizeof m_cfgTblInfo); break;
    case CfgTableLayout::INFO_V31:
        if (*m_variant == CfgVariant::V6716V31) {
            CPLOG(7, "================== the CFG_INFO_V31 size is %d", static_cast<int>(sizeof m_v31));
        }
        std::memcpy(sector + layout.descriptors, &m_v31, sizeof m_v31);
        break;
    case CfgTableLayout::INFO_6605:
        std::memcpy(sector + layout.descriptors, &m_6605, sizeof m_6605);
        if (m_mp3) {
            m_mp3->serialize(sector + layout.mp3);
        }
        break;
    }
    sector[layout.pageOffset4Build] = m_pageOffset4Build;
    // The same signature is written to both of the first two words; isSealed checks both.
    putFieldAt<Le32>(sector, kSignature);
    putFieldAt<Le32>(sector + 4, kSignature);
    m_partition->serialize(sector + layout.udisk);
    m_code->serialize(sector + layout.codeCtrl);
    m_flash->serialize(sector + layout.flashInfo);
    CPLOG(7, "serialization finished : sizeof cfgTable is %d", layout.imageLength);
    return layout.imageLength;
}

uint32_t CfgTable::checksumOf(const unsigned char* sector)
{
    uint32_t sum = 0;
    // The XOR runs over every little-endian 32-bit word of the sector except the checksum word, so
    // words A, B and C give A^B^C. The buffer must hold a full SECTOR_BYTES.
    for (int offset = 0; offset < SECTOR_BYTES; offset += 4) {
        if (offset != kChecksumOffset) {
            sum ^= fieldAt<Le32>(sector + offset);
        }
    }
    return sum;
}

bool CfgTable::isSealed(const unsigned char* sector)
{
    // The checksum is recomputed over the current contents, so changing any other word after seal
    // breaks it.
    return fieldAt<Le32>(sector) == kSignature && fieldAt<Le32>(sector + 4) == kSignature &&
           fieldAt<Le32>(sector + kChecksumOffset) == checksumOf(sector);
}

void CfgTable::seal(unsigned char* sector) { putFieldAt<Le32>(sector + kChecksumOffset, checksumOf(sector)); }

void CfgTable::checkSum(unsigned char* buffer)
{
    seal(buffer);
    CPLOG(7, "Checksum of Config Table : %x", fieldAt<Le32>(buffer + kChecksumOffset));
}

int CfgTable::reverseSerialize(void* raw)
{
    CPLOG(7, "%s reverse serialization.....", getName());
    const int length = takeImage(raw);
    if (length < 0) {
        return -1;
    }
    // Without a device, the image is only decoded into the items.
    if (schema::UsbDevice* device = getDevice()) {
        // Its pages are found and its units laid out by this geometry.
        if (!m_flash->describesFlash()) {
            CPLOG(3, "%s: the table's flash record describes no flash (%d chips of 2^%d blocks of %d pages of %d "
                  "sectors)", getName(), m_code->record().bCeCount, m_flash->record().bBlockPerChipExp,
                  m_flash->record().wPagesPerBlock, m_flash->record().bSectorsPerPage);
            return -1;
        }
        device->setFlashInfo(m_flash->getFlashInfo());
        allocateUserDiskAddresses();
        updateConfigData();
    }
    CPLOG(7, "reverse serialization finished");
    return length;
}

int CfgTable::takeImage(const void* raw)
{
    if (!m_variant) {
        CPLOG(3, "%s: no configuration table is laid out for this chip set", getName());
        return -1;
    }
    const CfgTableLayout layout = CfgTableLayout::of(*m_variant);
    // This mirrors serialize's offsets. Signatures and checksum are not checked here; isSealed
    // does that check.
    uint8_t* sector = static_cast<uint8_t*>(const_cast<void*>(raw));
    switch (layout.descriptorBlock) {
    case CfgTableLayout::TBL_INFO: std::memcpy(&m_cfgTblInfo, sector + layout.descriptors, sizeof m_cfgTblInfo); break;
    case CfgTableLayout::INFO_V31: std::memcpy(&m_v31, sector + layout.descriptors, sizeof m_v31); break;
    case CfgTableLayout::INFO_6605:
        std::memcpy(&m_6605, sector + layout.descriptors, sizeof m_6605);
        if (m_mp3) {
            m_mp3->reverseSerialize(sector + layout.mp3);
        }
        break;
    }
    m_pageOffset4Build = sector[layout.pageOffset4Build];
    m_partition->reverseSerialize(sector + layout.udisk);
    m_code->reverseSerialize(sector + layout.codeCtrl);
    m_flash->reverseSerialize(sector + layout.flashInfo);
    return layout.imageLength;
}

int CfgTable::startSector() const
{
    // V6706 keeps its first start sector in the flash record, and the other variants keep it in
    // the code-control record.
    if (m_variant == CfgVariant::V6706) {
        return m_flash->record().bBlockSetStartSector[0];
    }
    return m_code->record().bSetStartSector[0];
}

// The system pages of the table read back, each read where the firmware the
// table booted finds it; the addresses keep where the pages lie, for a
// rewrite in place with the flash-writing firmware.
int CfgTable::allocateUserDiskAddresses()
{
    schema::UsbDevice* device = getDevice();
    // The reader is built from the records just decoded, so every read follows the geometry the
    // booted firmware uses.
    const BootedFlash& booted = m_readThrough.emplace(device, m_flash->record(), m_code->record(), m_flash->getDiskInfo());
    const CodeCtrl& code = m_code->record();
    const int pagesPerBlock = m_flash->getDiskInfo()->getPagesPerBlock();
    Sptr<AllocatAddress> places =
        AllocatAddress::placesOf(device, *m_variant, code, m_pageOffset4Build, pagesPerBlock, startSector());
    if (Sptr<BaseAddress> at = places->getExternalCodeIndexAddress()) {
        // The 6605 lists its code pages in its external-code index.
        const std::vector<unsigned char> index = booted.read(at, 1);
        // If the index cannot be read, the code addresses stay as placesOf gave them.
        if (index.empty()) {
            CPLOG(3, "External code index of device %s can not be read at %s", device->getName(), at->logData());
        } else {
            places->takeCodeIndex(index.data(), pagesPerBlock);
        }
    }
    setAddress(places->getCfgTableAddress());
    // From here on, writeFlash programs this table in place instead of sending it to RAM.
    m_type = CFG_TABLE_DEVICE;
    device->getExternalCode()->setAddress(places->getExternalCodeAddress());
    m_buildInfo->setAddress(places->getBuildInfoAddress());
    Sptr<BaseAddress> flagAddress = places->getFlagTableAddress();

    CPLOG(7, "Flag Table : page %d(start page %d)", code.bFlagTblPage, code.bCfgTblPage);
    const std::vector<unsigned char> flagSector = booted.read(flagAddress, 1);
    // A fresh page bitmap is always installed; a flag bitmap is installed only when its sector
    // reads.
    device->setPageBitmap(Sptr<PageBitmap>(new PageBitmap(device)));
    if (!flagSector.empty()) {
        Sptr<FlagPageBitmap> flags(new FlagPageBitmap(device, flagSector.data()));
        flags->setAddress(flagAddress);
        device->setFlagBitmap(flags);
    } else {
        CPLOG(3, "Flag table of device %s can not be read at %s", device->getName(), flagAddress->logData());
    }
    // An unreadable build-info sector leaves m_buildInfo as it was, and the method still returns
    // 0.
    std::vector<unsigned char> build = booted.read(m_buildInfo->getAddress(), 1);
    if (!build.empty()) {
        BuildInfo::dumpSector(build.data(), "Build Info");
        m_buildInfo->reverseSerialize(build.data());
    }
    return 0;
}

bool CfgTable::groupsRawAddresses() const
{
    // Gives false while either item is missing.
    return m_code && m_flash && BootedFlash::groupsRawAddresses(m_flash->record(), m_code->record());
}

schema::DeviceResult CfgTable::update(schema::UsbDevice* device)
{
    if (!m_variant) {
        return schema::DeviceResult::success();
    }
    for (const Sptr<schema::BaseData>& child : m_children) {
        CPLOG(7, "%s is update...", child->getName());
        // Stops at the first item that fails, so later items and the build info are not updated.
        if (schema::DeviceResult result = child->update(device); !result.ok()) {
            CPLOG(3, "%s: %s cannot be brought up to date", getName(), child->getName());
            return result;
        }
    }
    return m_buildInfo->update(device);
}

// Dereferences the device's page bitmap and disk info, so both must already be set. The
// photo-frame table address is filled only when photo-frame support is on and a photo-frame device
// exists.
CodeAllocation CfgTable::codeAllocation(schema::UsbDevice* device, const Sptr<AllocatAddress>& copy) const
{
    CodeAllocation a;
    a.addresses = copy;
    Sptr<AddressFactory> factory = device->getAddress();
    TESSOR_ASSERT(factory);
    a.pagesPerCode = factory->getPagesCountPerCode();
    a.pagesInBlockSet0 = factory->getPagesCount4BlockSet0();
    a.dpfSupport = schema::UsbConfiguration::instance()->isDpfSupport();
    if (a.dpfSupport && device->getDpfDevice() != nullptr) {
        a.photoCfgTableAddress = device->getDpfDevice()->getDpfAddress(schema::ADDRESS_CFG_TABLE);
    }
    Sptr<PageBitmap> pageBitmap = device->getPageBitmap();
    a.pageBitmapPagesPerBlock = device->getDiskInfo()->getPagesPerBlock();
    a.pageBitmapBlocks = pageBitmap->getLengthOfBlock();
    return a;
}

// With no address set, layOut leaves the code-control record as it is.
schema::DeviceResult CfgTable::finish(schema::UsbDevice* device) { return layOut(device, {}); }

schema::DeviceResult CfgTable::finish(schema::UsbDevice* device, const Sptr<AllocatAddress>& copy)
{
    TESSOR_ASSERT(copy);
    return layOut(device, copy);
}

schema::DeviceResult CfgTable::layOut(schema::UsbDevice* device, const Sptr<AllocatAddress>& copy)
{
    if (!m_variant) {
        CPLOG(3, "%s: no configuration table is laid out for this chip set", getName());
        return schema::DeviceResult::failure(schema::DeviceCode::CFG_TABLE_WRITE_FAILED,
                                             "no configuration table is laid out for this chip set");
    }
    TESSOR_ASSERT(device != nullptr);
    CfgDeviceView view = CfgDeviceView::of(device);
    view.setList = device->getSetList();
    CPLOG(7, "%s is finish...", m_flash->getName());
    // Flash goes first because the code item's finish reads the flash record just finished.
    m_flash->finish(view);
    CPLOG(7, "%s is finish...", m_partition->getName());
    // A failed LUN layout does not stop the steps below; its result is what layOut returns at the
    // end.
    const schema::DeviceResult luns = m_partition->finish(device);
    if (copy) {
        CPLOG(7, "%s is finish...", m_code->getName());
        m_code->finish(view, codeAllocation(device, copy), m_flash->record(), m_buildInfo.get());
    } else {
        CPLOG(4, "%s: no address set is allocated, the code control is left as it is", getName());
    }
    m_buildInfo->finish(view);
    if (schema::UsbConfiguration::instance()->isDpfSupport() && device->getDpfDevice() != nullptr) {
        // A photo-frame area that cannot be laid out refuses its own write,
        // which fails the device with the photo-frame code.
        (void)device->getDpfDevice()->finish(device);
    }
    if (!luns.ok()) {
        CPLOG(3, "LUNs of the run settings do not fit the configuration table of device %s", device->getName());
    }
    return luns;
}

schema::DeviceResult CfgTable::update4Scan(schema::UsbDevice* device, bool flag)
{
    if (!m_variant) {
        return schema::DeviceResult::success();
    }
    // The items are brought up to date before the scan adjustments are applied on top.
    TESSOR_HAND_ON(update(device));
    const CfgDeviceView view = CfgDeviceView::of(device);
    // flag is the plane-layout choice for flash and code, and it also tells the partition to keep
    // its LUNs.
    m_flash->update4Scan(view, flag);
    m_code->update4Scan(view, m_flash->record(), flag);
    m_partition->update4Scan(device, flag);
    return schema::DeviceResult::success();
}

void CfgTable::update4HighFormat(schema::UsbDevice* device)
{
    CPLOG(7, "%s update for High Format", getName());
    if (m_partition) {
        m_partition->update4HighFormat(device);
    }
}

std::optional<std::vector<uint8_t>> CfgTable::sealedImage()
{
    // The lock serializes callers while the shared items are written into the image.
    Tessor::Threads::Lock guard(m_imageLock);
    std::vector<uint8_t> image(kImageRoom, 0);
    const int length = serialize(image.data());
    if (length < 0) {
        return std::nullopt;
    }
    // Sealed over the full zero-padded buffer before trimming, so bytes past length count as zeros
    // in the checksum.
    checkSum(image.data());
    image.resize(length);
    return image;
}

void CfgTable::saveImage(schema::UsbDevice* device, const std::vector<uint8_t>& image)
{
    char fileName[kFileNameMax + 1];
    _USB_DEVICE_T* record = device->getDev();
    if (record != nullptr) {
        // snprintf truncates the name to kFileNameMax characters.
        std::snprintf(fileName, sizeof fileName, "%d_%s", record->slotIndex, getName());
    } else {
        std::snprintf(fileName, sizeof fileName, "XX_%s", getName());
    }
    CPLOG(7, "File Name :%s", fileName);
    const std::string path = schema::UsbConfiguration::instance()->getOutputPath(fileName);
    // A copy for diagnosis only.
    (void)usbWriteFile(path.c_str(), withoutPassword(image.data(), SECTOR_BYTES).data(), SECTOR_BYTES, 0);
}

void CfgTable::dumpSector(const void* sector, int length, const char* title)
{
    const std::vector<uint8_t> masked = withoutPassword(sector, length);
    SystemInfo::debugBuffer(masked.data(), static_cast<int>(masked.size()), title);
}

std::vector<uint8_t> CfgTable::withoutPassword(const void* sector, int length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(sector);
    // A negative length gives an empty copy.
    std::vector<uint8_t> masked(bytes, bytes + std::max(length, 0));
    // The variant comes from the global chip set, not from this table.
    const std::optional<CfgVariant> variant =
        CfgTableLayout::variantOf(schema::UsbConfiguration::instance()->getChipSet());
    if (variant) {
        const CfgTableLayout layout = CfgTableLayout::of(*variant);
        const size_t at = layout.descriptors + offsetof(_CFG_TBL_INFO, password);
        // The password is masked only in TBL_INFO layouts, and only when the buffer reaches past
        // the whole field.
        if (layout.descriptorBlock == CfgTableLayout::TBL_INFO && masked.size() >= at + sizeof(_CFG_TBL_INFO::password)) {
            std::memset(masked.data() + at, 0, sizeof(_CFG_TBL_INFO::password));
        }
    }
    return masked;
}

schema::DeviceResult CfgTable::writeImage(schema::UsbDevice* device, const Sptr<BaseAddress>& at,
                                          const std::vector<uint8_t>& image, int code)
{
    // Triple-level-cell flash: the partner page first, so the table's own
    // page is programmed after it.
    for (const Sptr<BaseAddress>& page : TlcPages::writeOrder(device, at)) {
        CPLOG(7, "Download Config table %s to Flash at %s", getName(), page->logData());
        // The same image goes to every page. The first failure stops the loop, so a partner page
        // may already be programmed.
        if (device->writeFlashSectors(page, 1, image.data()) != 0) {
            CPLOG(3, "Config Table of device %s write to FLASH failed", device->getName());
            debug();
            dumpSector(image.data(), SECTOR_BYTES, "Config Table Raw Data");
            return device->failed(code, "programming the configuration table at " + AllocatAddress::nameOf(*page));
        }
    }
    return schema::DeviceResult::success();
}

schema::DeviceResult CfgTable::writeFlash(schema::UsbDevice* device)
{
    using schema::DeviceCode;
    using schema::DeviceResult;
    // The failure code depends on whether the table is bound for flash or for RAM.
    const int code =
        m_type == CFG_TABLE_DEVICE ? DeviceCode::CFG_TABLE_WRITE_FAILED : DeviceCode::CFG_TABLE_DOWNLOAD_FAILED;
    const std::optional<std::vector<uint8_t>> image = sealedImage();
    if (!image) {
        return DeviceResult::failure(code, "the configuration table does not fit its sector");
    }
    TESSOR_ASSERT(device != nullptr);
    // The diagnostic copy is saved before either write is tried.
    saveImage(device, *image);
    if (m_type != CFG_TABLE_DEVICE) {
        CPLOG(7, "Download Config table %s to RAM", getName());
        return device->writeConfigTable2Ram(image->data()) == 0
                   ? DeviceResult::success()
                   : device->failed(code, {});
    }
    if (!getAddress()) {
        CPLOG(3, "Address has not allocated for Config Table of device %s which need write to Flash", device->getName());
        return DeviceResult::failure(code, "no page is allocated for the configuration table");
    }
    return writeImage(device, getAddress(), *image, code);
}

schema::DeviceResult CfgTable::validateFlash(schema::UsbDevice* device)
{
    using schema::DeviceCode;
    using schema::DeviceResult;
    constexpr int code = DeviceCode::CFG_TABLE_WRITE_FAILED;
    // The image is serialized again, so the comparison holds only if the items have not changed
    // since writeFlash.
    const std::optional<std::vector<uint8_t>> image = sealedImage();
    if (!image) {
        return DeviceResult::failure(code, "the configuration table does not fit its sector");
    }
    Sptr<BaseAddress> address = getAddress();
    if (!address) {
        CPLOG(3, "Address has not allocated for Config Table of device %s which need write to Flash", device->getName());
        return DeviceResult::failure(code, "no page is allocated for the configuration table");
    }
    return validateImage(device, address, *image, code);
}

schema::DeviceResult CfgTable::validateImage(schema::UsbDevice* device, const Sptr<BaseAddress>& at,
                                             const std::vector<uint8_t>& image, int code)
{
    // Only the table's own page is read back, not any partner page written before it.
    const unsigned char* read = device->readFlashSectors(at, 1);
    if (read == nullptr) {
        CPLOG(3, "Config Table of device %s read from FLASH failed", device->getName());
        return device->failed(code, "reading the configuration table back");
    }
    if (std::memcmp(read, image.data(), SECTOR_BYTES) != 0) {
        CPLOG(3, "Config Table of device %s read from FLASH differs from the table written at %s",
              device->getName(), at->logData());
        dumpSector(read, SECTOR_BYTES, "Config Table Read Back");
        return schema::DeviceResult::failure(code, "the configuration table read back differs from it");
    }
    CPLOG(5, "Config Table validate OK!");
    return schema::DeviceResult::success();
}

void CfgTable::debug()
{
    SystemInfo::debug("Config Table (%s) Debug Info :\n", getName());
    for (const Sptr<schema::BaseData>& child : m_children) {
        child->debug();
    }
    // Non-6605 variants print the inquiry from m_cfgTblInfo.
    const InquiryData& inquiry = m_variant == CfgVariant::V6605 ? m_6605.inquiry : m_cfgTblInfo.inquiry;
    SystemInfo::debug("\tInquiryData : Vendor : %.8s\t Product : %.16s\t Version : %.4s\n", inquiry.vendor,
                      inquiry.product, inquiry.revision);
    m_buildInfo->debug();
    SystemInfo::debugOut("Config Table Debug Info :");
}

}  // namespace Tessor::usb
