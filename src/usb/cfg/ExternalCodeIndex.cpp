/*
 * Builds, writes and checks the one-sector external-code index. update fills the big-endian 16-bit
 * entries from the code pages' addresses, writeFlash copies the sector to each page of the TLC
 * write order, and validateFlash reads it back and compares it byte for byte; entriesOf decodes a
 * sector read back. Init zeroes the record, and update leaves entries past the page count as they
 * were.
 */
#include "usb/cfg/ExternalCodeIndex.h"

#include <cstring>
#include <string>

#include "core/ByteOrder.h"
#include "platform/taval/Taval.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/TlcPages.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

int ExternalCodeIndex::Init()
{
    m_record.fill(0);
    return 0;
}

DeviceResult ExternalCodeIndex::update(int pagesPerBlock, const schema::BaseAddress& cfgTable,
                                       schema::BaseData& codePages)
{
    const int count = codePages.getCount();
    // At most 256 two-byte entries fit the 512-byte sector; more pages fail before any entry is
    // written.
    if (count > MAX_ENTRIES) {
        CPLOG(3, "%d external-code pages do not fit in the external code index of %d entries", count, MAX_ENTRIES);
        return DeviceResult::failure(DeviceCode::EXTERNAL_CODE_WRITE_FAILED, std::to_string(count) +
                                                         " external-code pages do not fit the external-code index of " +
                                                         std::to_string(MAX_ENTRIES) + " entries");
    }
    Be16* entries = reinterpret_cast<Be16*>(m_record.data());
    for (int k = 0; k < count; ++k) {
        Sptr<schema::BaseAddress> page = codePages.getData(k);
        // A missing address fails with the earlier entries already written.
        if (!page) {
            CPLOG(3, "External code page %d has no address", k);
            return DeviceResult::failure(DeviceCode::EXTERNAL_CODE_WRITE_FAILED,
                                         "external-code page " + std::to_string(k) + " has no address");
        }
        // Entry = blocks past the table's block times pages per block, plus the page. Example:
        // table in block 100, page 5 of block 102, 64 pages per block gives 2 * 64 + 5 = 133. The
        // block difference and the sum are both kept to 16 bits.
        const unsigned blocks = static_cast<unsigned>(page->getBlockNo() - cfgTable.getBlockNo()) & 0xFFFF;
        entries[k].set(static_cast<uint16_t>(blocks * static_cast<unsigned>(pagesPerBlock) +
                                             static_cast<unsigned>(page->getPageNo())));
    }
    return DeviceResult::success();
}

DeviceResult ExternalCodeIndex::update(schema::UsbDevice* device, const schema::BaseAddress& cfgTable,
                              schema::BaseData& codePages)
{
    return update(device->getCfgTable()->getFlashCtrl()->record().wPagesPerBlock, cfgTable, codePages);
}

std::vector<int> ExternalCodeIndex::entriesOf(const unsigned char* sector)
{
    std::vector<int> entries;
    const Be16* words = reinterpret_cast<const Be16*>(sector);
    // Stops at the first word that is 0 or 0xFFFF, or after 256 words; `sector` must hold 512
    // bytes.
    for (int k = 0; k < MAX_ENTRIES && words[k].get() != 0 && words[k].get() != 0xFFFF; ++k) {
        entries.push_back(words[k].get());
    }
    return entries;
}

void ExternalCodeIndex::writeFlash(schema::UsbDevice* device, Sptr<schema::BaseAddress> at)
{
    // Each page of the write order gets the same sector; a failed write is logged with `at`'s
    // address and the other pages are still written.
    for (const Sptr<schema::BaseAddress>& page : TlcPages::writeOrder(device, at)) {
        if (device->writeFlashSectors(page, 1, m_record.data()) != 0) {
            CPLOG(3, "Write External Index Code on sector %d of device failed", at->getPhyAddress());
        }
    }
}

DeviceResult ExternalCodeIndex::validateFlash(schema::UsbDevice* device, Sptr<schema::BaseAddress> at)
{
    // A failed read returns the device's own failure result for this code.
    const unsigned char* read = device->readFlashSectors(at, 1);
    if (read == nullptr) {
        CPLOG(3, "Download external code to Flash failed on device %s on phyical address : %d", device->getName(),
              at->getPhyAddress());
        return device->failed(DeviceCode::EXTERNAL_CODE_WRITE_FAILED, "reading the external-code index back");
    }
    // Only the first SIZE bytes are compared; on a mismatch both buffers go to output files and
    // the debug log before the failure is returned.
    if (std::memcmp(read, m_record.data(), SIZE) == 0) {
        CPLOG(5, "External Code Index validate OK");
        return DeviceResult::success();
    }
    CPLOG(3, "External Code Index validate failed");
    const schema::UsbConfiguration* config = schema::UsbConfiguration::instance();
    // Copies for diagnosis only.
    (void)usbWriteFile(config->getOutputPath("Read").c_str(), m_record.data(), SIZE, 0);
    (void)usbWriteFile(config->getOutputPath("Write").c_str(), read, SIZE, 0);
    schema::SystemInfo::debugBuffer(m_record.data(), SIZE, "Write External Code Index");
    schema::SystemInfo::debugBuffer(read, SIZE, "Read out External Code Index");
    return DeviceResult::failure(DeviceCode::EXTERNAL_CODE_WRITE_FAILED,
                                 "the external-code index read back differs from it");
}

}  // namespace Tessor::usb
