#include "usb/task/lFormat/TaskLfCfgTable2Flash.h"

#include <set>
#include <string>
#include <utility>

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "usb/dpf/DpfDevice.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CfgTableIndex.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cfg/ExternalCodeIndex.h"
#include "usb/cfg/SystemArea.h"
#include "usb/cfg/SystemCopy.h"
#include "usb/cfg/SystemPlaces.h"
#include "usb/cfg/TlcPages.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/cmd/IndexTableSet.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/cmd/PlaneLayout.h"
#include "usb/profile/EraseFailure.h"
#include "usb/scan/ScanObject.h"
#include "usb/task/lFormat/CopyWriters.h"
#include "usb/task/lFormat/KeptSystemPages.h"
#include "usb/task/lFormat/SystemAreaPass.h"

namespace Tessor::schema {

using usb::PlaneLayout;
using Pass = SystemAreaPass;

namespace {

using Block = std::pair<int, int>;

void addBlock(std::vector<Sptr<BaseAddress>>& out, std::set<Block>& seen, const Sptr<BaseAddress>& address)
{
    if (address && seen.insert({address->getChipNo(), address->getBlockNo()}).second) {
        out.push_back(address);
    }
}

// An address and, for a container, the pages it holds.
void addBlocks(std::vector<Sptr<BaseAddress>>& out, std::set<Block>& seen, const Sptr<BaseAddress>& address)
{
    if (!address) {
        return;
    }
    if (address->getCount() == 0) {
        addBlock(out, seen, address);
    }
    for (int i = 0; i < address->getCount(); ++i) {
        addBlock(out, seen, address->getData(i));
    }
}

// The copy of the system area the device's objects stand for: the one its
// table was read from, or laid out for, with the code record as it is now.
usb::SystemCopy standingCopy(UsbDevice* device)
{
    Sptr<usb::CfgTable> table = device->getCfgTable();
    usb::SystemCopy copy;
    // A chip set without a table layout has no code record: its table fails its write.
    if (Sptr<usb::CfgCode> code = table->getCodeCtrl()) {
        copy.code = code->record();
    }
    copy.buildOffset = table->getPageOffset4Build();
    copy.places.table = table->getAddress();
    copy.places.codeIndex = table->getExternalCodeIndexAddress();
    Sptr<usb::FlagPageBitmap> flag = device->getFlagBitmap();
    copy.places.flag = flag ? flag->getAddress() : Sptr<BaseAddress>();
    copy.places.build = table->getBuildInfo()->getAddress();
    if (Sptr<BaseAddress> listed = device->getExternalCode()->getAddress()) {
        for (int i = 0; i < listed->getCount(); ++i) {
            copy.places.code.push_back(listed->getData(i));
        }
        if (listed->getCount() == 0) {
            copy.places.code.push_back(listed);
        }
    }
    return copy;
}

DeviceResult writePhotoFrameAreas(UsbDevice* device)
{
    DpfDevice* dpf = device->getDpfDevice();
    const DeviceResult written = dpf != nullptr ? dpf->writeFlash(device)
                                                : DeviceResult::failure(DeviceCode::DPF_DATA_WRITE_FAILED,
                                                                        "the device has no photo-frame content");
    if (!written.ok()) {
        CPLOG(3, "Finish Write DPF Data To Flash Faild");
    }
    return written.within("writing the photo-frame areas");
}

}  // namespace

TaskLfCfgTable2Flash::TaskLfCfgTable2Flash(TASK_TYPE_T type, const std::string& name) : BaseTask(type, name)
{
    init();
}

int TaskLfCfgTable2Flash::init()
{
    TESSOR_ASSERT(getType() == TASK_CFG_TABLE_DOWNLOAD);
    return 0;
}

int TaskLfCfgTable2Flash::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    init();
    TESSOR_ASSERT(device->getCurrentPlaneInfo());
    UsbConfiguration* config = UsbConfiguration::instance();
    usb::ScanObject reload(device, "writeFlash");
    const uint32_t started = SystemInfo::getSystemTick();
    const _FUNCTION_T function = config->getCurrentFunction();
    // A user run that allocated nothing writes back what it erased, at the
    // addresses the device's table gave, as the login run does.
    const bool inPlace = function == FUNCTION_LOGIN || (function == FUNCTION_USER && Pass::setCount(device) == 0);
    // The firmware a block-mode table booted reads raw addresses grouped;
    // the flash-writing firmware puts the pages where they lie, as the low
    // format wrote them.
    if (inPlace && device->getCfgTable()->groupsRawAddresses()) {
        if (const DeviceResult loaded = reload.getTable().downloadCode(usb::CMD_EXTERNAL_AS_SCAN_CODE);
            !loaded.ok()) {
            CPLOG(3, "Flash-writing firmware of device %s cannot be downloaded", device->getName());
            return taskResult(event, loaded);
        }
    }

    if (inPlace) {
        return taskResult(event, rewriteEveryCopy(device));
    }
    if (const DeviceResult erased = eraseBlocks(device, systemBlocks(device, standingCopy(device).places));
        !erased.ok()) {
        return taskResult(event, erased);
    }
    device->getCfgTable()->setType(usb::CFG_TABLE_DEVICE);
    for (int i = 0; i < Pass::setCount(device); ++i) {
        if (const DeviceResult written = writePass(device, reload, i); !written.ok()) {
            return taskResult(event, written);
        }
    }
    if (function == FUNCTION_FACTORY) {
        Sptr<usb::IndexTableSet> tables = device->getIndexTableSet();
        const DeviceResult written =
            (tables ? tables->writeFlash(device)
                    : DeviceResult::failure(DeviceCode::INDEX_TABLE_FAILED, "no index tables are made"))
                .within("writing the index tables");
        if (!written.ok()) {
            CPLOG(3, "Finish Write Index table To Flash Faild");
            return taskResult(event, written);
        }
        CPLOG(7, "Finish Write Index table To Flash OK");
    }
    Pass::logElapsed("TaskLfCfgTable2Flash", started);
    return 0;
}

std::vector<Sptr<BaseAddress>> TaskLfCfgTable2Flash::systemBlocks(UsbDevice* device,
                                                                  const usb::SystemPlaces& places)
{
    std::vector<Sptr<BaseAddress>> blocks;
    std::set<Block> seen;
    addBlock(blocks, seen, places.flag);
    addBlock(blocks, seen, places.table);
    for (const Sptr<BaseAddress>& page : places.code) {
        addBlock(blocks, seen, page);
    }
    addBlock(blocks, seen, places.build);
    addBlock(blocks, seen, places.codeIndex);
    // Every copy's pages are programmed once after their block was erased.
    for (int i = 0; i < Pass::setCount(device); ++i) {
        Sptr<usb::AllocatAddress> set = Pass::set(device, i);
        addBlock(blocks, seen, set->getCfgTableAddress());
        addBlocks(blocks, seen, set->getCfgTableIndexAddress());
        addBlocks(blocks, seen, set->getExternalCodeAddress());
        addBlocks(blocks, seen, set->getDpfCodeAddress());
        addBlock(blocks, seen, set->getExternalCodeIndexAddress());
        addBlock(blocks, seen, set->getFlagTableAddress());
        addBlock(blocks, seen, set->getBuildInfoAddress());
    }
    return blocks;
}

DeviceResult TaskLfCfgTable2Flash::keepUnwritten(UsbDevice* device, const usb::SystemPlaces& places,
                                                 CopyWriters& writers,
                                                 const std::vector<Sptr<BaseAddress>>& blocks, KeptSystemPages& kept)
{
    const std::vector<Sptr<BaseAddress>> code = writers.code.getPagesWritten(device);
    // Nothing is erased for an image the table's code pages cannot take.
    if (code.empty()) {
        CPLOG(3, "The external code cannot be written to the code pages the table of device %s lists",
              device->getName());
        return DeviceResult::failure(DeviceCode::EXTERNAL_CODE_WRITE_FAILED,
                                     "the external code does not fit the code pages the device's table lists");
    }
    std::vector<Sptr<BaseAddress>> own = code;
    own.insert(own.end(), {places.table, places.codeIndex, places.flag, places.build});
    std::vector<Sptr<BaseAddress>> rewritten;
    for (const Sptr<BaseAddress>& page : own) {
        if (page) {
            const std::vector<Sptr<BaseAddress>> pages = usb::TlcPages::writeOrder(device, page);
            rewritten.insert(rewritten.end(), pages.begin(), pages.end());
        }
    }
    // Code pages the table lists past the station's image keep what they
    // hold: the table still leads to them, and one left erased would refuse
    // the device on its next plug.
    std::vector<Sptr<BaseAddress>> candidates = usb::SystemPlaces::runBetween(device, places.table, places.build);
    candidates.insert(candidates.end(), places.code.begin(), places.code.end());
    return kept.read(device, candidates, blocks, rewritten);
}

DeviceResult TaskLfCfgTable2Flash::rewriteEveryCopy(UsbDevice* device)
{
    // The plug took the device only with every copy it found whole; the
    // first is the one the device booted, where its objects stand.
    Sptr<usb::SystemArea> area = device->getSystemArea();
    std::vector<usb::SystemCopy> copies = {standingCopy(device)};
    if (area && area->copies().size() > 1) {
        copies.insert(copies.end(), area->copies().begin() + 1, area->copies().end());
    }
    device->getCfgTable()->setType(usb::CFG_TABLE_DEVICE);
    for (const usb::SystemCopy& copy : copies) {
        TESSOR_HAND_ON(rewriteCopy(device, copy));
    }
    return DeviceResult::success();
}

DeviceResult TaskLfCfgTable2Flash::rewriteCopy(UsbDevice* device, const usb::SystemCopy& copy)
{
    CopyWriters writers(device, copy.places);
    const std::vector<Sptr<BaseAddress>> blocks = systemBlocks(device, copy.places);
    KeptSystemPages kept;
    DeviceResult result = keepUnwritten(device, copy.places, writers, blocks, kept);
    if (result.ok()) {
        result = eraseBlocks(device, blocks);
    }
    if (result.ok()) {
        result = writeInPlace(device, copy, writers, kept);
    }
    if (result.ok()) {
        return result;
    }
    return DeviceResult::failure(result.code(), copy.name() + (result.cause().empty() ? "" : ": " + result.cause()));
}

DeviceResult TaskLfCfgTable2Flash::eraseBlocks(UsbDevice* device, const std::vector<Sptr<BaseAddress>>& blocks)
{
    if (blocks.empty()) {
        CPLOG(3, "Erase Flash for Config Table for device %s on block No.%d", device->getName(), -1);
        return DeviceResult::failure(DeviceCode::ERASE_FAILED, "no block of the system area is known to erase");
    }
    for (const Sptr<BaseAddress>& block : blocks) {
        if (device->eraseOneBlock(block) != 0) {
            CPLOG(3, "Erase Flash for Config Table for device %s on block No.%d", device->getName(),
                block->getBlockNo());
            return usb::eraseFailure(*device, "erasing the system area's blocks");
        }
        CPLOG(7, "Erase %d:%d block for config table(contained external code and flag table)", block->getChipNo(),
            block->getBlockNo());
    }
    return DeviceResult::success();
}

DeviceResult TaskLfCfgTable2Flash::writeInPlace(UsbDevice* device, const usb::SystemCopy& copy,
                                                CopyWriters& writers, const KeptSystemPages& kept)
{
    if (const DeviceResult written = device->getCfgTable()->writeCopy(device, copy); !written.ok()) {
        CPLOG(3, "Finish Write CFG table To Flash Faild");
        return written.within("writing the configuration table in place");
    }
    // The 6605's index shares the erased block: it is written back with the code it lists.
    if (copy.places.codeIndex) {
        if (const DeviceResult written = rewriteCodeIndex(device, copy.places, writers.code.getAddress());
            !written.ok()) {
            CPLOG(3, "Finish Write External Code To Flash Faild");
            return written.within("writing and checking the external-code index in place");
        }
    }
    if (const DeviceResult written = writers.code.writeFlash(device); !written.ok()) {
        CPLOG(3, "Finish Write External Code To Flash Faild");
        return written.within("writing the external code in place");
    }
    if (const DeviceResult written = writers.flag.writeFlash(device); !written.ok()) {
        CPLOG(3, "Finish Write Flag Bitmap To Flash Faild");
        return written.within("writing the flag table in place");
    }
    TESSOR_HAND_ON(writeBuildInfo(device, writers.build, " in place"));
    CPLOG(7, "Finish Write BuildInfo To Flash OK");
    if (const DeviceResult written = kept.writeBack(device); !written.ok()) {
        CPLOG(3, "Finish Write DPF Code To Flash Faild");
        return written;
    }
    // The device is built only when every code page its table leads to reads back whole.
    TESSOR_HAND_ON(writers.code.validateFlash(device).within("the external code did not read back as written"));
    return kept.validate(device);
}

DeviceResult TaskLfCfgTable2Flash::rewriteCodeIndex(UsbDevice* device, const usb::SystemPlaces& places,
                                                    const Sptr<BaseAddress>& code)
{
    usb::ExternalCodeIndex index;
    TESSOR_HAND_ON(index.update(device, *places.table, *code));
    index.writeFlash(device, places.codeIndex);
    return index.validateFlash(device, places.codeIndex);
}

DeviceResult TaskLfCfgTable2Flash::writeBuildInfo(UsbDevice* device, usb::BuildInfo& build, const std::string& copy)
{
    const DeviceResult written = build.writeFlash(device).within("writing the build information page" + copy);
    if (!written.ok()) {
        CPLOG(3, "BuildInfo Write to Flash Failed");
    }
    return written;
}

DeviceResult TaskLfCfgTable2Flash::writePass(UsbDevice* device, usb::ScanObject& reload, int i)
{
    Sptr<usb::AllocatAddress> set = Pass::set(device, i);
    Sptr<usb::CfgTable> table = device->getCfgTable();
    if (DeviceResult assigned = Pass::assignAddresses(device, set); !assigned.ok()) {
        return assigned;
    }
    if (DeviceResult loaded = Pass::reloadFirmware(reload, usb::CMD_EXTERNAL_AS_SCAN_CODE); !loaded.ok()) {
        return loaded;
    }
    table->setType(usb::CFG_TABLE_DEVICE);
    const std::string copy = " of system-area copy " + std::to_string(i);
    Sptr<usb::CfgTableIndex> index = Pass::indexOfSet(device, set);
    if (index) {
        if (const DeviceResult written = index->writeFlash(device); !written.ok()) {
            CPLOG(3, "Finish Write CFG table Index To Flash Faild");
            return written.within("writing the configuration-table index" + copy);
        }
    }
    CPLOG(7, "Update Config Table %s of device %s for %d times", table->getName(), device->getName(), i + 1);
    // Every copy carries what the run's settings put into the table, its
    // serial number taken once, as the table is first filled.
    if (i == 0) {
        TESSOR_HAND_ON(Pass::takeRunSettings(device));
    }
    TESSOR_HAND_ON(Pass::finishTable(device, set));
    if (const DeviceResult written = table->writeFlash(device); !written.ok()) {
        CPLOG(3, "Finish Write CFG table To Flash Faild");
        return written.within("writing the configuration table" + copy);
    }
    // The index lists this copy's code pages from its table's block; its
    // write shows only in the check that follows; a fill that fails is logged.
    if (usb::ChipSetCapabilities::ofDevice(device).codeIndex && set->getExternalCodeIndex()) {
        (void)set->getExternalCodeIndex()->update(device, *set->getCfgTableAddress(), *set->getExternalCodeAddress());
        set->getExternalCodeIndex()->writeFlash(device, set->getExternalCodeIndexAddress());
    }
    if (const DeviceResult written = device->getExternalCode()->writeFlash(device); !written.ok()) {
        CPLOG(3, "Finish Write External Code To Flash Faild");
        return written.within("writing the external code" + copy);
    }
    if (UsbConfiguration::instance()->isDpfSupport()) {
        const DeviceResult written = device->getDpfCode()
                                         ? device->getDpfCode()->writeFlash(device)
                                         : DeviceResult::failure(DeviceCode::DPF_CODE_WRITE_FAILED,
                                                                 "the device has no photo-frame code");
        if (!written.ok()) {
            CPLOG(3, "Finish Write DPF Code To Flash Faild");
            return written.within("writing the photo-frame code" + copy);
        }
        // The photo-frame areas are one per device, not per copy: programmed once.
        if (i == 0) {
            TESSOR_HAND_ON(writePhotoFrameAreas(device));
        }
    }
    const bool singlePlane = PlaneLayout::isSinglePlane(device);
    if (singlePlane) {
        if (const DeviceResult written = device->getFlagBitmap()->writeFlash(device); !written.ok()) {
            CPLOG(3, "Finish Write Flag Bitmap To Flash Faild");
            return written.within("writing the flag table" + copy);
        }
    }
    TESSOR_HAND_ON(writeBuildInfo(device, *table->getBuildInfo(), copy));
    if (PlaneLayout::isBlockModeMultiPlane(device)) {
        TESSOR_HAND_ON(Pass::reloadFirmware(reload, usb::CMD_SCAN_CODE));
    }
    if (singlePlane) {
        if (const DeviceResult written = device->getPageBitmap()->writeFlash(device); !written.ok()) {
            CPLOG(3, "Finish Write Page BitMap To Flash Faild");
            return written.within("writing the page bitmap" + copy);
        }
    }
    CPLOG(7, "Finish Write BuildInfo To Flash OK");
    return DeviceResult::success();
}

}  // namespace Tessor::schema
