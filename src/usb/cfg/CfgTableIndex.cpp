/*
 * Builds, writes and checks the index image a controller's firmware uses to find the configuration
 * table. update makes a 12-byte record from the flash format, the table's page and a code-control
 * byte, then repeats it every 512 bytes of a 2048-byte image that is otherwise kFill, kept in
 * m_buffer. writeFlash calls update first, then programs that image to every page of each
 * allocated copy. validateFlash reads each copy back and compares it with the image last built, so
 * it relies on an earlier update. The static checks let a caller recognise such images in data
 * read from a device.
 */
#include "usb/cfg/CfgTableIndex.h"

#include <algorithm>
#include <cstring>

#include "core/ByteOrder.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/data/BaseAddress.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/TlcPages.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::usb {

using schema::BaseAddress;
using schema::SystemInfo;

namespace {
// Every byte of the image outside the four record copies holds this value, and isWholeImage and
// holdsImage test for it.
constexpr uint8_t kFill = 0xCC;
constexpr uint8_t kMagic[3] = {0xA5, 0x33, 0x31};
}  // namespace

CfgTableIndex::CfgTableIndex(schema::UsbDevice* device) : BaseCmdData(device, "CfgTableIndex") { init(); }

CfgTableIndex::~CfgTableIndex() = default;

// Checks only the magic at bytes 0-2 and the XOR byte at 9, not the complement sum. The table page
// comes back from the three big-endian bytes at offsets 5-7.
std::optional<int64_t> CfgTableIndex::tablePageOf(const uint8_t* record)
{
    uint8_t x = 0;
    for (int i = 0; i < 9; ++i) {
        x ^= record[i];
    }
    if (std::memcmp(record, kMagic, sizeof kMagic) != 0 || record[9] != x) {
        return std::nullopt;
    }
    return fieldAt<Be24>(record + 5);
}

bool CfgTableIndex::isWholeImage(const uint8_t* image)
{
    // Adds the six big-endian 16-bit words of the record with 16-bit wraparound. A record made by
    // imageOf always totals 0.
    uint16_t sum = 0;
    for (int i = 0; i < kRecordSize; i += 2) {
        sum = static_cast<uint16_t>(sum + fieldAt<Be16>(image + i));
    }
    const uint8_t flag = image[3];
    // The flag's low nibble must equal the complement of its high nibble, as flagByte builds it:
    // 0xC3 passes because ~0xC3 shifted right by 4 leaves 3 in the low nibble. Byte 4 must be the
    // zero that imageOf leaves there.
    if (!tablePageOf(image) || (flag & 0x0F) != (~flag >> 4 & 0x0F) || image[4] != 0 || sum != 0) {
        return false;
    }
    // Each of the four quarters, at 0, 512, 1024 and 1536, must repeat the first record byte for
    // byte and then hold 500 bytes of fill.
    for (int copy = 0; copy < kImageSize; copy += kCopyStride) {
        if (std::memcmp(image + copy, image, kRecordSize) != 0 ||
            !std::all_of(image + copy + kRecordSize, image + copy + kCopyStride, [](uint8_t b) { return b == kFill; })) {
            return false;
        }
    }
    return true;
}

bool CfgTableIndex::holdsImage(const uint8_t* image)
{
    // More lenient than isWholeImage: a single quarter with a sound record, or with intact fill
    // after its record area, is enough. Copies do not have to agree with one another.
    for (int copy = 0; copy < kImageSize; copy += kCopyStride) {
        if (tablePageOf(image + copy) || std::all_of(image + copy + kRecordSize, image + copy + kCopyStride,
                                                     [](uint8_t b) { return b == kFill; })) {
            return true;
        }
    }
    return false;
}

int CfgTableIndex::myInit()
{
    // The data is one whole image long, which is exactly the kImageSize bytes that update copies
    // into m_buffer.
    m_length = kImageSize;
    return 0;
}

// The flash format: v = 2 x 16-bit bus + page-size code (1 for pages of
// eight sectors or more), with its complement in the high nibble.
uint8_t CfgTableIndex::flagByte(schema::UsbDevice* device) const
{
    Sptr<FlashInfo> flash = device->getFlashInfo();
    Sptr<schema::DiskInfo> disk = device->getDiskInfo();
    TESSOR_ASSERT(flash && disk);
    // Example: a 16-bit bus with 8 sectors per page gives v = 2*1 + 1 = 3. ~3 << 4 keeps 0xC0 in
    // the low byte, so the flag is 0xC3.
    const int bus16 = flash->getChipInfo()->BusWord != 0 ? 1 : 0;
    const int pageCode = disk->getSectorsPerPage() >= 8 ? 1 : 0;
    const uint8_t v = static_cast<uint8_t>(2 * bus16 + pageCode);
    return static_cast<uint8_t>(v | (~v << 4));
}

void CfgTableIndex::pointAt(Sptr<BaseAddress> table, uint8_t codeByte)
{
    // Once set, update ignores the device's own table and code-control record and uses this
    // address and byte for every later image.
    m_table = table;
    m_codeByte = codeByte;
}

schema::DeviceResult CfgTableIndex::update(schema::UsbDevice* device)
{
    TESSOR_ASSERT(device != nullptr);
    Sptr<CfgTable> table = device->getCfgTable();
    TESSOR_ASSERT(m_table || table);
    // A table set through pointAt takes precedence over the device's current table address.
    Sptr<BaseAddress> address = m_table ? m_table : table->getAddress();
    TESSOR_ASSERT(address);
    // The table's page number is its physical address divided by sectors per page: address 4096
    // with 8 sectors per page gives page 512. The log shows only the low 24 bits because the
    // record field is three bytes wide.
    const uint32_t page = static_cast<uint32_t>(address->getPhyAddress() / device->getDiskInfo()->getSectorsPerPage());
    CPLOG(7, "cfgIndex Testing: the cfgIndex point to the cfgtable address is %u(%s)", page & 0xFFFFFF,
          address->logData());
    const std::vector<uint8_t> made =
        imageOf(flagByte(device), page, m_table ? m_codeByte : table->getCodeCtrl()->record().bSysStart0);
    // m_buffer is what image() returns, and writeFlash and validateFlash both use it.
    std::memcpy(m_buffer.data(), made.data(), kImageSize);
    return schema::DeviceResult::success();
}

std::vector<uint8_t> CfgTableIndex::imageOf(uint8_t flag, uint32_t tablePage, uint8_t codeByte)
{
    // Byte 4 stays zero and byte 9 starts at zero, so the XOR loop below leaves the XOR of bytes
    // 0-8 in byte 9.
    uint8_t r[kRecordSize] = {};
    std::memcpy(r, kMagic, sizeof kMagic);
    r[3] = flag;
    putFieldAt<Be24>(r + 5, tablePage);
    r[8] = codeByte;
    for (int i = 0; i < 9; ++i) {
        r[9] ^= r[i];
    }
    // The checksum covers bytes 0-9 as five big-endian words. Bytes 10-11 get its two's
    // complement, so the six words sum to zero: a running sum of 0x1234 stores 0xEDCC, and the
    // total wraps to 0.
    uint16_t sum = 0;
    for (int i = 0; i < 10; i += 2) {
        sum = static_cast<uint16_t>(sum + fieldAt<Be16>(r + i));
    }
    putFieldAt<Be16>(r + 10, static_cast<uint16_t>(0 - sum));
    std::vector<uint8_t> image(kImageSize, kFill);
    for (int copy = 0; copy < kImageSize; copy += kCopyStride) {
        std::memcpy(image.data() + copy, r, kRecordSize);
    }
    return image;
}

schema::DeviceResult CfgTableIndex::writeFlash(schema::UsbDevice* device)
{
    CPLOG(7, "access CfgTableIndex::writeFlash");
    Sptr<BaseAddress> container = getAddress();
    TESSOR_ASSERT(container);
    // Rebuilds the image from the current table before anything is programmed, so validateFlash
    // later compares against the bytes that were actually written.
    TESSOR_HAND_ON(update(device));
    TESSOR_ASSERT(container->getCount() > 0);
    schema::DeviceResult result = schema::DeviceResult::success();
    for (int i = 0; i < container->getCount(); ++i) {
        Sptr<BaseAddress> copy = container->getData(i);
        TESSOR_ASSERT(copy);
        // TlcPages::writeOrder may give several pages for one copy, and each of them gets the same
        // image.
        for (const Sptr<BaseAddress>& page : TlcPages::writeOrder(device, copy)) {
            CPLOG(7, "CfgTableIndex are wrote to %s", page->logData());
            if (device->writeFlashSectors(page, kSectors, image()) != 0) {
                CPLOG(3, "Write CfgTable Index on %d of device %s failed", copy->getBlockNo(), device->getName());
                SystemInfo::debugBuffer(image(), kImageSize, "Dump CfgTable Index");
                // A failed page does not stop the loop: the remaining pages and copies are still
                // written, and the result keeps the last failure.
                result = device->failed(schema::DeviceCode::CFG_TABLE_INDEX_WRITE_FAILED,
                                        "programming the configuration-table index");
            }
        }
    }
    return result;
}

schema::DeviceResult CfgTableIndex::validateFlash(schema::UsbDevice* device)
{
    Sptr<BaseAddress> container = getAddress();
    TESSOR_ASSERT(container);
    schema::DeviceResult result = schema::DeviceResult::success();
    for (int i = 0; i < container->getCount(); ++i) {
        Sptr<BaseAddress> copy = container->getData(i);
        TESSOR_ASSERT(copy);
        // Only the copy's own address is read back, not the other pages writeOrder produced for
        // it.
        const unsigned char* read = device->readFlashSectors(copy, kSectors);
        if (read == nullptr) {
            CPLOG(3, "Read out CfgTable Address Index failed");
            // A copy that cannot be read ends the check at once. A copy that differs is dumped,
            // and the remaining copies are still compared.
            return device->failed(schema::DeviceCode::CFG_TABLE_INDEX_WRITE_FAILED,
                                  "reading the configuration-table index back");
        }
        if (std::memcmp(read, image(), kImageSize) != 0) {
            CPLOG(3, "Compare CfgTable Address Index failed");
            SystemInfo::debugBuffer(read, kImageSize, "Dump CfgTable Index");
            result = schema::DeviceResult::failure(schema::DeviceCode::CFG_TABLE_INDEX_WRITE_FAILED,
                                                   "the configuration-table index read back differs from it");
        }
    }
    if (result.ok()) {
        CPLOG(5, "CfgTable Index validate OK!");
    }
    return result;
}

}  // namespace Tessor::usb
