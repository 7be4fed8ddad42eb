#include "DeviceTable.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/ByteOrder.h"
#include "core/PrintableText.h"
#include "core/Sector.h"
#include "platform/orrin/Orrin.h"
#include "platform/taval/DeviceDescription.h"
#include "platform/taval/Hub.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/PartInfo.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/CfgPageSteps.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CfgTableIndex.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cfg/ExternalCodeIndex.h"
#include "usb/ops/UsbProduction.h"
#include "usb/profile/FlashInfo.h"
#include "usb/profile/ProfileFlash.h"
#include "usb/profile/uniSerialNO.h"

namespace {

using namespace Tessor;
using schema::BaseAddress;

// The table on page 1 of block 1, then as a low format could have placed
// them after it the 6605's external-code index, the flag table, the build
// information and the code pages.
constexpr int kTableBlock = 1;
constexpr int kTablePage = 1;

// Page numbers count from page 0 of the table's block.
struct Pages {
    int codeIndex = 0;  // 0: the variant keeps none
    int flag = 0;
    int build = 0;
    int code = 0;  // how many
};

// The code-control record lists as many code pages as it has entries; the
// 6605's index as many as the rest of the table's block holds.
Pages pagesOf(usb::CfgVariant variant, const taval::Geometry& geometry)
{
    const bool codeIndex = usb::ChipSetCapabilities::of(variant).codeIndex;
    const int pagesPerBlock = geometry.realPagesPerBlock != 0 ? geometry.realPagesPerBlock : geometry.pagesPerBlock;
    Pages pages;
    pages.codeIndex = codeIndex ? kTablePage + 1 : 0;
    pages.flag = (codeIndex ? pages.codeIndex : kTablePage) + 1;
    pages.build = pages.flag + 1;
    pages.code = codeIndex ? std::clamp(pagesPerBlock - pages.build - 1, 0, usb::ExternalCodeIndex::MAX_ENTRIES)
                           : usb::CodeCtrlLayout::codePageEntries(variant);
    return pages;
}

int takePlugIn(DEVICE_INIT_T* init, DEVICE_EVENT_T* event)
{
    if (event->kind == HW_EVT_PLUG_IN) {
        static_cast<std::atomic<_USB_DEVICE_T*>*>(init->context)->store(event->device);
    }
    shared_free(event);
    return 0;
}

// The flash as identification describes it.
Sptr<usb::FlashInfo> flashOf(const taval::DeviceDescription& d)
{
    const taval::Geometry& g = d.geometry;
    Sptr<usb::FlashInfo> flash(new usb::FlashInfo());
    flash->setChipsPerDisk(g.chips);
    usb::_FLASH_CHIP_INFO& chip = *flash->getChipInfo();
    chip.ID = static_cast<int32_t>(fieldAt<Be32>(d.idBytes.data()));
    chip.BusWidth = 8;
    chip.BlockPerChip = g.blocksPerChip;
    chip.PagePerBlock = g.pagesPerBlock;
    chip.SectorPerPage = g.sectorsPerPage;
    chip.SectorsPerBlock = g.pagesPerBlock * g.sectorsPerPage;
    chip.TLC = g.isTlc() ? 1 : 0;
    chip.RealPagePerBlock = g.realPagesPerBlock != 0 ? g.realPagesPerBlock : g.pagesPerBlock;
    chip.maxPlaneNum = d.maxPlaneNum;
    chip.maxIntlvNum = d.maxIntlvNum;
    return flash;
}

Sptr<schema::ConfigInfo> settingsOf(const taval::DeviceDescription& d, std::vector<TableLun> luns)
{
    const uint32_t disk = static_cast<uint32_t>(std::min<int64_t>(d.logicalSectors, UINT32_MAX));
    if (luns.empty()) {
        luns.push_back({disk, false, false});
    }
    Sptr<schema::ConfigInfo> run(new schema::ConfigInfo());
    run->setScanConfig(Sptr<schema::ScanConfig>(new schema::ScanConfig(nullptr, "ScanConfig")));
    run->setVendorString("Generic");
    run->setProductString(d.driveText);
    run->setSnMode(schema::SN_MODE_FIXED);
    run->setSerialNoLabel("SIM");
    run->setSerialNumbers(Sptr<schema::uniSerialNO>(new schema::uniSerialNO(1)));
    run->setRealCapacity(disk);
    uint64_t total = 0;
    for (const TableLun& lun : luns) {
        Sptr<schema::PartInfo> part(new schema::PartInfo(static_cast<int>(lun.sectors)));
        part->setHide(lun.hidden);
        part->setWriteProtected(lun.writeProtected);
        run->addPartInfo(part);
        total += lun.sectors;
    }
    run->setConfigCapacity(static_cast<int64_t>(total));
    return run;
}

// One port of a library of our own, with the device plugged into it.
class Station {
public:
    explicit Station(const std::string& folder)
    {
        m_init.deviceCount = 1;
        m_init.callback = takePlugIn;
        m_init.context = &m_record;
        if (initDevices(&m_mgr, &m_init) != 0) {
            m_error = "the device library does not start";
            return;
        }
        taval::Hub* hub = taval::Hub::of(&m_mgr);
        if (hub->plug(0, folder, &m_error) != 0) {
            return;
        }
        hub->waitEventsDelivered();
        if (m_record.load() == nullptr) {
            m_error = "the device was not reported plugged";
        }
    }
    ~Station() { destoryDevices(&m_mgr); }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    _USB_DEVICE_T* record() const { return m_record.load(); }
    const std::string& error() const { return m_error; }

private:
    DEVICE_MGR_T m_mgr{};
    DEVICE_INIT_T m_init{};
    std::atomic<_USB_DEVICE_T*> m_record{nullptr};
    std::string m_error;
};

// The table is built as the factory function builds it.
class FactoryFunction {
public:
    FactoryFunction() : m_was(schema::UsbConfiguration::instance()->getCurrentFunction())
    {
        schema::UsbConfiguration::instance()->setCurrentFunction(schema::FUNCTION_FACTORY);
    }
    ~FactoryFunction() { schema::UsbConfiguration::instance()->setCurrentFunction(m_was); }
    FactoryFunction(const FactoryFunction&) = delete;
    FactoryFunction& operator=(const FactoryFunction&) = delete;

private:
    schema::_FUNCTION_T m_was;
};

bool fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

// The 6605 finds its code pages through the index page after its table.
bool writeCodeIndex(schema::UsbDevice* device, const Sptr<BaseAddress>& table, int page,
                    const std::vector<Sptr<BaseAddress>>& codePages)
{
    usb::ExternalCodeIndex index;
    const Sptr<BaseAddress> at(new BaseAddress(device, kTableBlock, page, 0));
    if (!index.update(device, *table, *usb::AllocatAddress::containerOf(device, codePages)).ok()) {
        return false;
    }
    index.writeFlash(device, at);
    return index.validateFlash(device, at).ok();
}

// Firmware that finds its table through an index record takes the first
// record on the step pages of its flash mode from the index block on; a
// page that cannot be programmed or read back is passed over, as by it.
bool writeIndexRecord(schema::UsbDevice* device, const Sptr<BaseAddress>& table, const usb::CodeCtrl& code,
                      const taval::Geometry& geometry)
{
    const int64_t ppb = geometry.pagesPerBlock;
    for (const uint32_t step : usb::CfgPageSteps::v31Positions(code.bFlashMode)) {
        if (step >= geometry.totalPages()) {
            break;
        }
        if (step < usb::CfgTableIndex::kFirstBlock * ppb) {
            continue;
        }
        Sptr<BaseAddress> pages(new BaseAddress(device, 0, 0, 0));
        pages->addData(Sptr<schema::BaseData>(
            new BaseAddress(device, static_cast<int>(step / ppb), static_cast<int>(step % ppb), 0)));
        Sptr<usb::CfgTableIndex> index(new usb::CfgTableIndex(device));
        index->setAddress(pages);
        index->pointAt(table, code.bSysStart0);
        if (index->writeFlash(device).ok() && index->validateFlash(device).ok()) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool parseTableLun(const std::string& text, TableLun* lun, std::string* error)
{
    size_t at = text.find(':');
    const std::string number = text.substr(0, at);
    char* end = nullptr;
    const unsigned long long sectors = std::strtoull(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || sectors == 0 || sectors > INT32_MAX) {
        return fail(error, "unit '" + printableExcerpt(text) + "' needs a sector count 1.." +
                               std::to_string(INT32_MAX));
    }
    *lun = TableLun{static_cast<uint32_t>(sectors), false, false};
    while (at != std::string::npos) {
        const size_t next = text.find(':', at + 1);
        const std::string flag = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (flag == "hidden") {
            lun->hidden = true;
        } else if (flag == "protected") {
            lun->writeProtected = true;
        } else {
            return fail(error, "unit '" + printableExcerpt(text) + "': '" + printableExcerpt(flag) +
                                   "' is neither hidden nor protected");
        }
        at = next;
    }
    return true;
}

bool writeDeviceTable(const std::string& folder, const std::vector<TableLun>& luns, std::string* error)
{
    taval::DeviceDescription description;
    if (!taval::DeviceDescription::load(folder, &description, error)) {
        return false;
    }
    uint64_t total = 0;
    for (const TableLun& lun : luns) {
        total += lun.sectors;
    }
    if (luns.size() > 4 || total > uint64_t(description.logicalSectors)) {
        return fail(error, "a table holds at most 4 units within the " + std::to_string(description.logicalSectors) +
                               " sectors of the logical disk");
    }
    schema::UsbConfiguration* config = schema::UsbConfiguration::instance();
    config->setChipSet(description.variant->id.name);
    const FactoryFunction factory;
    Station station(folder);
    if (station.record() == nullptr) {
        return fail(error, station.error());
    }
    Tessor::usb::installUsbProduction();
    const auto device = std::make_unique<schema::UsbDevice>(nullptr, 0, "UDISK-0");
    device->setDev(station.record());
    // A process configured with a flash-chip table (a station's tests) gives
    // the part as its station identifies it, so the table's flash record is
    // the one a factory run there writes; else as `ini-section` prints it.
    usb::ProfileFlash profile;
    const bool identified = !config->getFlashFileName().empty() && profile.parseFlashId(device.get()).ok();
    device->setFlashInfo(identified ? profile.getFlashInfo() : flashOf(description));
    if (!device->setConfigInfo(settingsOf(description, luns)).ok()) {
        return fail(error, "the units cannot be taken as settings");
    }

    Sptr<usb::CfgTable> table(new usb::CfgTable(device.get(), "ConfigTable", usb::CFG_TABLE_DEVICE));
    device->setCfgTable(table);
    // As on a factory run's road: the scan's table, then the flash-writing
    // firmware's. The finish below reports a table that does not fit.
    (void)table->update4Scan(device.get(), true);
    (void)table->update4Scan(device.get(), false);
    if (!table->takeRunSettings().ok()) {
        return fail(error, "the table takes no serial number");
    }
    if (!table->finish(device.get()).ok()) {
        return fail(error, "the units cannot be laid out in a table");
    }
    const usb::CfgVariant variant = *table->getVariant();
    const Pages pages = pagesOf(variant, description.geometry);
    const int pagesPerBlock = description.geometry.pagesPerBlock;
    usb::CodeCtrl& code = table->getCodeCtrl()->record();
    code.wCfgTblBlkAddr = kTableBlock;
    code.bCfgTblPage = kTablePage;
    code.bFlagTblPage = static_cast<uint8_t>(pages.flag);
    code.bExtCodeIndexPage = static_cast<uint8_t>(pages.codeIndex);
    // As a low format leaves them: block set 0 of whole pages, whose sectors
    // per page the code a user run writes back takes.
    const int sectorsPerPage = description.geometry.sectorsPerPage;
    code.bBlockSetNum = 1;
    code.bSetSectorsPerPage[0] = static_cast<uint8_t>(sectorsPerPage);
    code.bSetStartSector[0] = 0;
    table->getFlashCtrl()->record().bBlockSetSectorsPerPage[0] = static_cast<uint8_t>(sectorsPerPage);
    std::fill(code.wExtCodePage, code.wExtCodePage + usb::CodeCtrl::kExtCodePages, 0xFFFF);
    std::vector<Sptr<BaseAddress>> codePages;
    for (int i = 0; i < pages.code; ++i) {
        const int page = pages.build + 1 + i;
        codePages.push_back(Sptr<BaseAddress>(new BaseAddress(device.get(), kTableBlock + page / pagesPerBlock,
                                                              page % pagesPerBlock, 0)));
        if (pages.codeIndex == 0) {
            code.wExtCodePage[i] = static_cast<uint16_t>(page);
        }
    }
    // No page bitmap is stored, so the flag table repeats none of its bits.
    std::fill(code.wPageTblBlkAddr, code.wPageTblBlkAddr + usb::CodeCtrl::kPageTblBlocks, 0xFFFF);
    const Sptr<BaseAddress> tableAt(new BaseAddress(device.get(), kTableBlock, kTablePage, 0));
    table->setAddress(tableAt);
    table->getBuildInfo()->setAddress(Sptr<BaseAddress>(new BaseAddress(device.get(), kTableBlock, pages.build, 0)));
    const std::string flash = " could not be written to the flash of " + printableText(folder);
    if (!table->getBuildInfo()->writeFlash(device.get()).ok() || !table->writeFlash(device.get()).ok() ||
        !table->validateFlash(device.get()).ok()) {
        return fail(error, "the table" + flash);
    }
    if (pages.codeIndex != 0 && !writeCodeIndex(device.get(), tableAt, pages.codeIndex, codePages)) {
        return fail(error, "the external-code index" + flash);
    }
    if (usb::ChipSetCapabilities::of(variant).indexRecords &&
        !writeIndexRecord(device.get(), tableAt, code, description.geometry)) {
        return fail(error, "no index record leading to the table" + flash);
    }
    // A run takes a disk only when the code pages its table lists hold code:
    // these hold a stand-in, which a user run replaces with the station's.
    // Zero pages: each piece's seal word, the XOR of its other words, holds.
    const std::vector<uint8_t> standIn(size_t(sectorsPerPage) * SECTOR_BYTES, 0);
    for (const Sptr<BaseAddress>& at : codePages) {
        if (device->writeFlashSectors(at, sectorsPerPage, standIn.data()) != 0) {
            return fail(error, "the code pages" + flash);
        }
    }
    return true;
}
