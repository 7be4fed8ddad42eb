/*
 * After the scan, saves the sector bitmap on the flash, or erases the chip at scan level 0, then
 * settles block mode. settleBlockMode groups the block bitmap by the current plane layout and
 * counts the groups with no bad block. It then uses mostGroupsGood together with the scan priority
 * to choose block mode. Unless most groups are good and block mode is kept, the plane layout falls
 * back to one chip, one interleave and one plane.
 */
#include "usb/task/scan/TaskScanWriteBitmap.h"

#include <vector>

#include "schema/base/Assert.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/PlaneInfo.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "schema/event/BaseEvent.h"
#include "schema/task/TaskResult.h"
#include "usb/cmd/BitRange.h"
#include "usb/cmd/BlockBitmap.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::schema {

TaskScanWriteBitmap::TaskScanWriteBitmap(TASK_TYPE_T type, const std::string& name) : BaseTask(type, name) {}

int TaskScanWriteBitmap::init()
{
    TESSOR_ASSERT(getType() == TASK_WRITE_BITMAP);
    return 0;
}

bool TaskScanWriteBitmap::mostGroupsGood(int goodGroups, int planesPerGroup, int blocks)
{
    // The test is good groups times planes per group over all blocks, at least 0.8: 400 groups of
    // 4 over 2000 blocks gives exactly 0.8 and passes.
    return static_cast<float>(goodGroups) * static_cast<float>(planesPerGroup) / static_cast<float>(blocks) >= 0.8f;
}

int TaskScanWriteBitmap::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    init();
    return taskResult(event, saveBitmap(device));
}

DeviceResult TaskScanWriteBitmap::saveBitmap(UsbDevice* device)
{
    if (device->getScanConfig()->getScanLevel() == 0) {
        (void)device->eraseChip();  // a level-0 scan keeps no bitmap; the erase is not checked
    } else {
        TESSOR_HAND_ON(device->getSectorBitmap()->save(device));
    }
    settleBlockMode(device);
    return DeviceResult::success();
}

void TaskScanWriteBitmap::settleBlockMode(UsbDevice* device)
{
    Sptr<usb::SectorBitmap> bitmap = device->getSectorBitmap();
    Sptr<PlaneInfo> plane = device->getCurrentPlaneInfo();
    TESSOR_ASSERT(plane);
    Sptr<usb::BlockBitmap> blocks = bitmap->getBlockBitmap();
    // The buffer starts as all ones, so a group the conversion leaves untouched counts as bad.
    std::vector<unsigned char> groups(static_cast<size_t>(blocks->getLength()), 0xFF);
    // Planes that do not divide the blocks leave every group bad.
    (void)blocks->singlePlane2MultiPlane(plane->getPlanePerChip(),
                                         plane->getChipCounts() * plane->getInterleavePerChip(), groups.data());
    const usb::_FLASH_CHIP_INFO& chip = *device->getFlashInfo()->getChipInfo();
    const int perChip = chip.TLC != 0 ? chip.RealBlockPerChip : device->getDiskInfo()->getBlocksPerChip();
    const int total = device->getDiskInfo()->getChipsPerDisk() * perChip;
    const int planes = plane->getChipCounts() * plane->getInterleavePerChip() * plane->getPlanePerChip();
    int good = 0;
    // Each group spans `planes` blocks: 2 chips, 1 interleave and 2 planes give 4, so 4096 blocks
    // make 1024 groups, and a set bit marks a bad group.
    for (int i = 0; i < total / planes; ++i) {
        good += usb::BitRange::test(groups.data(), i) ? 0 : 1;
    }
    const int priority = device->getScanConfig()->getScanPriority();
    const bool mostGood = mostGroupsGood(good, planes, total);
    // Priority 3 always asks for block mode, priority 0 asks for it only when most groups are
    // good, and any other priority never does.
    const bool blockMode = mostGood ? priority == 0 || priority == 3 : priority == 3;
    device->getConfigInfo()->setBlockMode(blockMode);
    if (!(mostGood && blockMode)) {
        // Fails only for a null record.
        (void)device->setCurrentPlaneInfo(Sptr<PlaneInfo>(new PlaneInfo(1, 1, 1)));
    }
}

}  // namespace Tessor::schema
