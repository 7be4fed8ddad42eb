/*
 * Writes one type of code image, fetched from CodeFactory, to a device and verifies it. Types that
 * are not flash are downloaded piece by piece into RAM. Flash types are split into page-sized
 * slots over the pages allocated to this command. forEachSlot is the single walk that maps each
 * piece onto its allocated addresses and byte offsets, and writeFlash, validateFlash and
 * getPagesWritten all use it, so writes and read-backs always visit the same pages in the same
 * order. The sectors per page come from the device's table, so that table must be loaded first.
 */
#include "usb/cfg/CmdExternalCode.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "platform/taval/Taval.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "schema/state/BaseState.h"
#include "schema/state/DeviceStateType.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CodeData.h"
#include "usb/cfg/CodeFactory.h"
#include "usb/cfg/TlcPages.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

namespace {

constexpr int kSector = SECTOR_BYTES;

}  // namespace

CmdExternalCode::CmdExternalCode(schema::UsbDevice* device, const std::string& name, CODE_TYPE_T type)
    : BaseCmdData(device, name), m_type(type)
{
    init();
}

CmdExternalCode::CmdExternalCode(const std::string& name, CODE_TYPE_T type) : BaseCmdData(name), m_type(type)
{
    init();
}

int CmdExternalCode::myInit()
{
    // Without a factory, m_code stays empty and hasImage later refuses writing.
    CodeFactory* factory = CodeFactory::instance();
    if (factory != nullptr) {
        m_code = factory->getCode(m_type);
    }
    return 0;
}

int CmdExternalCode::getCodeLength() const { return m_code ? m_code->getCodeLength() : 0; }

int CmdExternalCode::getPagesPerPiece(int sectorsPerPage) const
{
    // Rounds up: a piece of 20 sectors on pages of 8 sectors takes 3 pages.
    return m_code ? ceilDivide(m_code->getSectorsPerPiece(), sectorsPerPage) : 0;
}

int CmdExternalCode::sectorsPerPage(schema::UsbDevice* device)
{
    Sptr<CfgTable> table = device->getCfgTable();
    Sptr<schema::VersionInfo> version = device->getVersion();
    if (!table || !version) {
        return 0;
    }
    // 6706 firmware keeps the page size in the flash-control record, and all others keep it in the
    // code-control record. Without a table or version the result is 0, which placed rejects.
    if (version->getVersionNumber() == schema::VERSION_6706) {
        return table->getFlashCtrl()->record().bBlockSetSectorsPerPage[0];
    }
    return table->getCodeCtrl()->record().bSetSectorsPerPage[0];
}

int CmdExternalCode::failureCode() const
{
    switch (m_type) {
    case CODE_TYPE_FLASH:
        return DeviceCode::EXTERNAL_CODE_WRITE_FAILED;
    case CODE_TYPE_DPF:
        return DeviceCode::DPF_CODE_WRITE_FAILED;
    // Every type other than flash and DPF, the scan and udisk images included, reports a scan-code
    // download failure.
    default:
        return DeviceCode::SCAN_CODE_DOWNLOAD_FAILED;
    }
}

DeviceResult CmdExternalCode::download(schema::UsbDevice* device, const CodeData& piece)
{
    CPLOG(7, "Download External Code %s to RAM", getName());
    unsigned char mode = 0;
    Sptr<schema::BaseState> state = device->getState();
    // In the high-format state, download mode 1 is passed to the device.
    if (state && state->getStateType() == schema::STATE_HIGH_FORMAT) {
        CPLOG(7, "Download External Code to RAM in High Format State : rebuild zone");
        mode = 1;
    }
    if (device->downloadExternalCode(mode, piece.getCodeBuffer(), piece.getCodeLengthInBytes()) != 0) {
        CPLOG(3, "Download scan code to RAM failed on device %s", device->getName());
        return device->failed(failureCode(), {});
    }
    CPLOG(7, "Download External Code to RAM Sucess!");
    return DeviceResult::success();
}

Sptr<schema::BaseAddress> CmdExternalCode::slotAddress(int slot, int piece)
{
    // `slot` indexes the list of addresses allocated to this command. A missing list or an index
    // past its end gives no address.
    Sptr<schema::BaseData> item = getAddress() ? getAddress()->getData(slot) : Sptr<schema::BaseData>();
    if (!item) {
        CPLOG(3, "No address are allocated %d address for No.%d external code, write external code to flash failed",
              slot, piece);
        return Sptr<schema::BaseAddress>();
    }
    Sptr<schema::BaseAddress> address = item;
    if (!address) {
        CPLOG(3, "Address for No.%d external code is not validate address, write external code to flash failed",
              piece);
    }
    return address;
}

DeviceResult CmdExternalCode::failOn(schema::UsbDevice* device, const schema::BaseAddress& address,
                                     const char* step)
{
    CPLOG(3, "Download external code to Flash failed on device %s on phyical address : %d", device->getName(),
          address.getPhyAddress());
    return device->failed(failureCode(), std::string(step) + " " + getName());
}

template <class Visit>
DeviceResult CmdExternalCode::forEachSlot(int sectorsPerPage, Visit&& visit)
{
    // Every piece is given the same number of pages, taken from the code's sectors per piece.
    const int pages = getPagesPerPiece(sectorsPerPage);
    for (int k = 0; k < m_code->getCount(); ++k) {
        Sptr<CodeData> piece = m_code->getData(k);
        TESSOR_ASSERT(piece);
        // Sizes are in sectors. A piece of 20 sectors on 8-sector pages gives slots of 8, 8 and 4
        // sectors at byte offsets 0, 4096 and 8192.
        const int perPage = std::min(sectorsPerPage, piece->getLength());
        int remaining = piece->getLength();
        for (int i = 0; i < pages && remaining > 0; ++i) {
            Slot slot;
            slot.piece = k;
            slot.count = std::min(remaining, perPage);
            remaining -= perPage;
            // Piece offset times pages per piece, plus the page: with 3 pages per piece, offset 2
            // uses slots 6, 7 and 8.
            slot.address = slotAddress(piece->getOffset() * pages + i, piece->getOffset());
            if (!slot.address) {
                return DeviceResult::failure(failureCode(), "no page is allocated for page " + std::to_string(i) +
                                                                " of piece " + std::to_string(k) + " of " + getName());
            }
            slot.bytes = piece->getCodeBuffer() + static_cast<size_t>(i) * perPage * kSector;
            TESSOR_HAND_ON(visit(slot));
        }
    }
    return DeviceResult::success();
}

std::vector<Sptr<schema::BaseAddress>> CmdExternalCode::getPagesWritten(schema::UsbDevice* device)
{
    std::vector<Sptr<schema::BaseAddress>> pages;
    const int spp = sectorsPerPage(device);
    // An empty list means there is nothing to report: the type is not flash, or the image, the
    // allocation or the page size is missing.
    if (!isFlashType() || !m_code || !getAddress() || spp <= 0) {
        return pages;
    }
    const DeviceResult walked = forEachSlot(spp, [&](const Slot& slot) {
        pages.push_back(slot.address);
        return DeviceResult::success();
    });
    if (!walked.ok()) {
        // One missing slot address empties the whole list, so callers never see a partial list.
        pages.clear();
    }
    return pages;
}

DeviceResult CmdExternalCode::hasImage() const
{
    if (!m_code) {
        CPLOG(3, "%s has no code image: the code images were not loaded", getName());
        return DeviceResult::failure(failureCode(), std::string(getName()) + " has no image: the images were not loaded");
    }
    return DeviceResult::success();
}

DeviceResult CmdExternalCode::placed(schema::UsbDevice* device, int& sectorsPerPageOut)
{
    if (!getAddress()) {
        CPLOG(3, "No address are allocated for external code, write external code to flash failed");
        return DeviceResult::failure(failureCode(), std::string("no pages are allocated for ") + getName());
    }
    // Returned through the out-parameter, so writeFlash and validateFlash can hand the same page
    // size to forEachSlot.
    sectorsPerPageOut = sectorsPerPage(device);
    CPLOG(7, "codeLength = %d, sectorsPerPage = %d", getCodeLength(), sectorsPerPageOut);
    if (sectorsPerPageOut <= 0) {
        CPLOG(3, "No sectors per page are known for %s on device %s", getName(), device->getName());
        return DeviceResult::failure(failureCode(), std::string("the device's table gives no sectors per page for ") +
                                                        getName());
    }
    return DeviceResult::success();
}

DeviceResult CmdExternalCode::writeFlash(schema::UsbDevice* device)
{
    TESSOR_ASSERT(device != nullptr);
    CPLOG(7, "download %s code .....", getName());
    TESSOR_HAND_ON(hasImage());
    if (!isFlashType()) {
        // A type that is not flash with no pieces is refused, not passed over silently.
        if (m_code->getCount() == 0) {
            // The device would go on with the firmware it booted, which
            // addresses the flash its own way.
            return DeviceResult::failure(failureCode(), std::string("the configuration gives no ") +
                                                            (m_type == CODE_TYPE_SCAN ? "ScanCode" : "UdiskCode") +
                                                            " image for the station's chip set");
        }
        for (int k = 0; k < m_code->getCount(); ++k) {
            Sptr<CodeData> piece = m_code->getData(k);
            TESSOR_ASSERT(piece);
            // Pieces are downloaded in order, and the first failure ends the download.
            TESSOR_HAND_ON(download(device, *piece));
        }
        return DeviceResult::success();
    }
    int spp = 0;
    TESSOR_HAND_ON(placed(device, spp));
    return forEachSlot(spp, [&](const Slot& slot) {
        // Every page that writeOrder gives for a slot is programmed with the slot's bytes. The log
        // line appears only for the slot's own address.
        for (const Sptr<schema::BaseAddress>& page : TlcPages::writeOrder(device, slot.address)) {
            if (page.get() == slot.address.get()) {
                CPLOG(7, "\tExternal Code %d, sectors= %d write at flash %s", slot.piece, slot.count,
                      slot.address->logData());
            }
            if (device->writeFlashSectors(page, slot.count, slot.bytes) != 0) {
                return failOn(device, *slot.address, "programming");
            }
        }
        return DeviceResult::success();
    });
}

DeviceResult CmdExternalCode::comparePiece(int k, const unsigned char* expected, const unsigned char* read, int count)
{
    // Sizes are in sectors, so count sectors compare count * SECTOR_BYTES bytes.
    const int bytes = count * kSector;
    if (std::memcmp(expected, read, static_cast<size_t>(bytes)) == 0) {
        CPLOG(5, "External Code %d validate OK", k);
        return DeviceResult::success();
    }
    CPLOG(3, "External Code %d validate failed", k);
    CPLOG(7, "Current ReadOut %d Sectors", count);
    const schema::UsbConfiguration* config = schema::UsbConfiguration::instance();
    // Copies for diagnosis only.
    (void)usbWriteFile(config->getOutputPath("Read").c_str(), expected, bytes, 0);
    (void)usbWriteFile(config->getOutputPath("Write").c_str(), read, bytes, 0);
    // Only the first sector of each buffer goes to the log. The full buffers go to the two output
    // files.
    schema::SystemInfo::debugBuffer(expected, kSector, "Write External Code");
    schema::SystemInfo::debugBuffer(read, kSector, "Read out External Code");
    return DeviceResult::failure(failureCode(), "piece " + std::to_string(k) + " of " + getName() +
                                                    " read back differs from it");
}

DeviceResult CmdExternalCode::validateFlash(schema::UsbDevice* device)
{
    TESSOR_ASSERT(device != nullptr);
    if (!isFlashType()) {
        // Code sent to RAM leaves nothing in flash to read back, so there is nothing to check.
        return DeviceResult::success();
    }
    TESSOR_HAND_ON(hasImage());
    int spp = 0;
    TESSOR_HAND_ON(placed(device, spp));
    return forEachSlot(spp, [&](const Slot& slot) {
        // Only the slot's own address is read back, not the other pages writeOrder programmed for
        // it.
        const unsigned char* data = device->readFlashSectors(slot.address, slot.count);
        if (data == nullptr) {
            return failOn(device, *slot.address, "reading back");
        }
        return comparePiece(slot.piece, slot.bytes, data, slot.count);
    });
}

}  // namespace Tessor::usb
