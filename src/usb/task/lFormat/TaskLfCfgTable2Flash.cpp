/*
 * Writes the system area to flash on one of two paths, chosen in startup by the current function.
 * The factory path erases every block of every address set first. It then loads the flash-writing
 * firmware, builds the model and writes each copy, adding the photo-frame areas after the first
 * copy and the index tables at the end. The rewrite path needs copies found at plug and builds the
 * model from them. It then erases, writes and checks one copy at a time, restoring the device's
 * table at the end. addBlocks picks one address per block for eraseBlocks.
 */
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
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cmd/IndexTableSet.h"
#include "usb/cmd/PlaneLayout.h"
#include "usb/dpf/DpfDevice.h"
#include "usb/profile/EraseFailure.h"
#include "usb/scan/ScanObject.h"
#include "usb/sysarea/SystemArea.h"
#include "usb/sysarea/SystemAreaModel.h"
#include "usb/sysarea/SystemCopyWriter.h"

namespace Tessor::schema {

using usb::PlaneLayout;
using usb::SystemCopyWriter;

namespace {

DeviceResult writePhotoFrameAreas(UsbDevice* device)
{
    DpfDevice* dpf = device->getDpfDevice();
    // A device with no photo-frame part fails with DPF_DATA_WRITE_FAILED; both outcomes get the
    // step's context added.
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
    const uint32_t started = SystemInfo::getSystemTick();
    // Only the factory function takes the factory path; every other function rewrites the copies
    // in place.
    const bool factory = UsbConfiguration::instance()->getCurrentFunction() == FUNCTION_FACTORY;
    if (const DeviceResult written = factory ? writeFactoryRun(device) : rewrite(device); !written.ok()) {
        return taskResult(event, written);
    }
    const uint32_t elapsed = SystemInfo::getSystemTick() - started;
    CPLOG(7, " TaskLfCfgTable2Flash elasped %d s %d ms", static_cast<int>(elapsed / 1000),
          static_cast<int>(elapsed % 1000));
    return 0;
}

DeviceResult TaskLfCfgTable2Flash::writeFactoryRun(UsbDevice* device)
{
    Sptr<usb::AllocatAddress> sets = device->getAllocatAddress();
    std::vector<Sptr<BaseAddress>> blocks;
    // With no address sets the block list stays empty, and eraseBlocks then fails with
    // ERASE_FAILED.
    for (int i = 0; sets && i < sets->getCount(); ++i) {
        Sptr<usb::AllocatAddress> set = sets->getData(i);
        TESSOR_ASSERT(set);
        // Passing true erases the index record's block too. The blocks shared by several sets are
        // listed once, because addBlocks checks what the list already holds.
        addBlocks(blocks, *set, true);
    }
    // Every block is erased before any copy is written.
    TESSOR_HAND_ON(eraseBlocks(device, blocks));
    // The table is laid out as the flash-writing firmware leaves it, once.
    usb::ScanObject reload(device, "writeFlash");
    TESSOR_HAND_ON(SystemCopyWriter::reloadFirmware(reload, usb::CMD_EXTERNAL_AS_SCAN_CODE));
    TESSOR_HAND_ON(usb::SystemAreaModel::buildForFactoryRun(device));
    const usb::SystemAreaModel& model = *device->getSystemAreaModel();
    for (size_t i = 0; i < model.copies().size(); ++i) {
        // The first copy uses the firmware loaded above; each later copy reloads it first.
        if (i > 0) {
            TESSOR_HAND_ON(SystemCopyWriter::reloadFirmware(reload, usb::CMD_EXTERNAL_AS_SCAN_CODE));
        }
        TESSOR_HAND_ON(SystemCopyWriter::write(model, i));
        // The photo-frame areas are one per device, not per copy.
        if (i == 0 && UsbConfiguration::instance()->isDpfSupport()) {
            TESSOR_HAND_ON(writePhotoFrameAreas(device));
        }
        // In block-mode multi-plane layouts, the scan code is loaded after each copy, replacing
        // the flash-writing firmware until the next reload.
        if (PlaneLayout::isBlockModeMultiPlane(device)) {
            TESSOR_HAND_ON(SystemCopyWriter::reloadFirmware(reload, usb::CMD_SCAN_CODE));
        }
    }
    Sptr<usb::IndexTableSet> tables = device->getIndexTableSet();
    // A device without index tables fails with INDEX_TABLE_FAILED; a failure here comes after
    // every copy was written.
    const DeviceResult written =
        (tables ? tables->writeFlash(device)
                : DeviceResult::failure(DeviceCode::INDEX_TABLE_FAILED, "no index tables are made"))
            .within("writing the index tables");
    if (!written.ok()) {
        CPLOG(3, "Finish Write Index table To Flash Faild");
        return written;
    }
    CPLOG(7, "Finish Write Index table To Flash OK");
    return DeviceResult::success();
}

DeviceResult TaskLfCfgTable2Flash::rewrite(UsbDevice* device)
{
    // The plug took the device only with every copy it found whole.
    Sptr<usb::SystemArea> area = device->getSystemArea();
    // The failure comes before anything is erased, so the flash is left untouched.
    if (!area || area->copies().empty()) {
        return DeviceResult::failure(DeviceCode::NO_CFG_TABLE, "no copy of the system area was found at the plug");
    }
    // The firmware a block-mode table booted reads raw addresses grouped;
    // the flash-writing firmware puts the pages where they lie, as the low
    // format wrote them.
    if (device->getCfgTable()->groupsRawAddresses()) {
        usb::ScanObject reload(device, "writeFlash");
        // A download failure is returned before any erase.
        if (const DeviceResult loaded = reload.getTable().downloadCode(usb::CMD_EXTERNAL_AS_SCAN_CODE);
            !loaded.ok()) {
            CPLOG(3, "Flash-writing firmware of device %s cannot be downloaded", device->getName());
            return loaded;
        }
    }
    TESSOR_HAND_ON(usb::SystemAreaModel::buildForRewrite(device, *area));
    const usb::SystemAreaModel& model = *device->getSystemAreaModel();
    // Copy by copy, each read back before the next is erased: a cut leaves
    // at most one copy broken.
    for (size_t i = 0; i < model.copies().size(); ++i) {
        std::vector<Sptr<BaseAddress>> blocks;
        // Passing false keeps the index record's block out of the erase in a rewrite.
        addBlocks(blocks, *model.copies()[i], false);
        TESSOR_HAND_ON(eraseBlocks(device, blocks).within("rewriting " + model.copies()[i]->name()));
        TESSOR_HAND_ON(SystemCopyWriter::write(model, i));
        TESSOR_HAND_ON(SystemCopyWriter::check(model, i));
    }
    // The table is restored only after every copy has been written and checked; an early failure
    // skips it.
    model.restore(*device->getCfgTable());
    return DeviceResult::success();
}

void TaskLfCfgTable2Flash::addBlocks(std::vector<Sptr<BaseAddress>>& blocks, const usb::AllocatAddress& copy,
                                     bool withIndexRecord)
{
    std::set<std::pair<int, int>> seen;
    // Seeding seen from the list already built means repeated calls on one list add each block
    // once.
    for (const Sptr<BaseAddress>& block : blocks) {
        seen.insert({block->getChipNo(), block->getBlockNo()});
    }
    for (const Sptr<BaseAddress>& page : copy.pagesButPageBitmap()) {
        // The index record is matched by pointer identity, not by comparing address values.
        if (page.get() == copy.getCfgTableIndexAddress().get() && !withIndexRecord) {
            continue;
        }
        // The first page seen in a block stands for it: pages 10:3 and 10:4 leave only 10:3, and
        // that is the address given to eraseOneBlock.
        if (seen.insert({page->getChipNo(), page->getBlockNo()}).second) {
            blocks.push_back(page);
        }
    }
}

DeviceResult TaskLfCfgTable2Flash::eraseBlocks(UsbDevice* device, const std::vector<Sptr<BaseAddress>>& blocks)
{
    // An empty list is a failure, logged with block -1.
    if (blocks.empty()) {
        CPLOG(3, "Erase Flash for Config Table for device %s on block No.%d", device->getName(), -1);
        return DeviceResult::failure(DeviceCode::ERASE_FAILED, "no block of the system area is known to erase");
    }
    for (const Sptr<BaseAddress>& block : blocks) {
        // The first refused erase stops the loop; the blocks erased before it stay erased.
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

}  // namespace Tessor::schema
