/*
 * Runs the all-partition format task. startup builds the list of units from the configuration
 * table's partition record, has the file system factory format them, and waits; fillUnits then
 * unlocks the volume and copies content into each unit that asks for it. Before the copy into any
 * unit after the first, the device is locked, switched to that partition and unlocked. lock,
 * unlock and copy turn the device's answers into DeviceResult failures that name the step, and
 * TESSOR_HAND_ON passes the first failure up. A failed format fails the task, while a failure
 * after it is set on the event and the task still returns 0.
 */
#include "usb/task/hFormat/TaskHfFormatAllPartitions.h"

#include <vector>

#include "platform/orrin/Orrin.h"
#include "platform/taval/Taval.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/FileSystemFactory.h"
#include "schema/device/PartInfo.h"
#include "schema/device/UsbDevice.h"
#include "schema/task/TaskResult.h"
#include "usb/cfg/CfgPartition.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/LunInfo.h"
#include "core/HostPath.h"

namespace Tessor::schema {

TaskHfFormatAllPartitions::TaskHfFormatAllPartitions(TASK_TYPE_T type, const std::string& name)
    : BaseTask(type, name)
{
    // init only asserts the type, so the constructor checks that the task was made as
    // TASK_FORMAT_ALL.
    init();
}

int TaskHfFormatAllPartitions::init()
{
    TESSOR_ASSERT(getType() == TASK_FORMAT_ALL);
    return 0;
}

DeviceResult TaskHfFormatAllPartitions::lock(UsbDevice* device, _VOLUME_OP_T operation, int partition)
{
    if (device->volumeControl(operation) == 0) {
        return DeviceResult::success();
    }
    CPLOG(3, "%s lock volume failed", device->getName());
    return device->failed(DeviceCode::LOCK_VOLUME_FAILED,
                          "locking the volume for partition " + std::to_string(partition));
}

DeviceResult TaskHfFormatAllPartitions::unlock(UsbDevice* device, const std::string& step)
{
    if (device->volumeControl(VOLUME_UNLOCK) == 0) {
        return DeviceResult::success();
    }
    CPLOG(3, "%s unlock volume failed", device->getName());
    // While the device is still present, a refused unlock counts as success; only an unlock that
    // meets the device gone fails the step.
    if (!device->deviceGone()) {
        return DeviceResult::success();
    }
    return device->failed(DeviceCode::UNLOCK_VOLUME_FAILED, "unlocking the volume " + step);
}

DeviceResult TaskHfFormatAllPartitions::copy(UsbDevice* device, const std::string& source, const std::string& target)
{
    const std::string host = HostPath::toHost(source);
    // The stop check gets the device back through the untyped slot, which is the last argument of
    // the copy call.
    const COPY_STOP_CHECK stopped = [](void* slot) { return static_cast<UsbDevice*>(slot)->checkCancel(); };
    // With COPY_ATTEMPTS at 100 and COPY_RETRY_MS at 30, a copy that keeps failing with no refusal
    // and no stop waits at least 3 s in all before it gives up.
    for (int attempt = 0; attempt < COPY_ATTEMPTS; ++attempt) {
        // The library answers non-zero for a finished copy.
        if (copyDirectory2FlashUntil(host.c_str(), target.c_str(), 1, stopped, device) != 0) {
            return DeviceResult::success();
        }
        // A refusal is final, so the copy fails at once instead of retrying.
        if (const std::string refusal = getCopyRefusal(); !refusal.empty()) {
            return DeviceResult::failure(DeviceCode::FILE_COPY_FAILED, refusal);
        }
        // A stop is checked after each failed attempt, so a cancel ends the retries within one
        // attempt.
        if (const int stop = device->checkCancel(); stop != 0) {
            return device->failed(stop, "the copy");
        }
        shared_delay(COPY_RETRY_MS);
        CPLOG(7, "Copy files retry %d times", attempt);
    }
    return DeviceResult::failure(DeviceCode::FILE_COPY_FAILED,
                                 "the copy failed " + std::to_string(COPY_ATTEMPTS) + " times");
}

namespace {

// The units of the partition record in order, up to a dummy disk and at most
// as many as the device shows.
std::vector<Sptr<PartInfo>> unitsToFormat(UsbDevice* device, const Sptr<usb::CfgPartition>& partitions)
{
    std::vector<Sptr<PartInfo>> units;
    // With no partition record the factory gets an empty list.
    if (!partitions) {
        CPLOG(3, "%s has no partition table to format", device->getName());
        return units;
    }
    // The walk stops at the first index with no unit or no PartInfo, and it keeps the unit that
    // meets the limit below. For example, a dummy disk at index 1 gives units 0 and 1.
    for (int i = 0;; ++i) {
        Sptr<usb::LunInfo> lun = partitions->getLunInfo(i);
        Sptr<PartInfo> part = lun ? lun->getPartInfo() : Sptr<PartInfo>();
        if (!part) {
            return units;
        }
        units.push_back(part);
        if (i + 1 >= FileSystemFactory::MAX_UNITS || lun->fields().DummyDisk != 0) {
            CPLOG(3, "LUN number %d is too big to used", i + 1);
            return units;
        }
    }
}

}  // namespace

int TaskHfFormatAllPartitions::startup(UsbDevice* device, Sptr<BaseEvent> event)
{
    Sptr<FileSystemFactory> factory = device->getFileSystemFactory();
    // The factory must exist, but the table and its partition record may be missing; the null
    // checks that follow handle that.
    TESSOR_ASSERT(factory);
    Sptr<usb::CfgTable> table = device->getCfgTable();
    Sptr<usb::CfgPartition> partitions = table ? table->getPartitionCtrl() : Sptr<usb::CfgPartition>();

    const uint32_t started = SystemInfo::getSystemTick();
    if (const DeviceResult formatted = factory->formatAllPartition(unitsToFormat(device, partitions));
        !formatted.ok()) {
        CPLOG(3, "%s format  partition failed", device->getName());
        return taskResult(event, formatted);
    }
    const uint32_t elapsed = SystemInfo::getSystemTick() - started;
    // An elapsed time of 2345 ms is logged as 2 s 345 ms.
    CPLOG(7, "Format Disk time %d s %d ms", static_cast<int>(elapsed / 1000), static_cast<int>(elapsed % 1000));
    shared_delay(SETTLE_MS);
    // What fails after the format (the unlock meeting the device gone, a
    // unit left without its content) fails the run, not the task.
    if (const DeviceResult filled = fillUnits(device, partitions); !filled.ok()) {
        event->setError(filled);
    }
    // Returning 0 reports the task as done even when fillUnits has set an error on the event.
    return 0;
}

DeviceResult TaskHfFormatAllPartitions::fillUnits(UsbDevice* device, const Sptr<usb::CfgPartition>& partitions)
{
    // The unlock comes before the null check, so the volume is unlocked even when there is no
    // partition record.
    TESSOR_HAND_ON(unlock(device, "after the format"));
    if (!partitions) {
        return DeviceResult::success();
    }
    const std::string drive = device->getDiskDriver();
    const std::string target = drive + ":";
    const std::string& bootFile = UsbConfiguration::instance()->getBootFile();
    // The units are walked as in unitsToFormat but with no stop at a dummy disk, so units after
    // one can still be filled.
    for (int i = 0;; ++i) {
        Sptr<usb::LunInfo> lun = partitions->getLunInfo(i);
        Sptr<PartInfo> part = lun ? lun->getPartInfo() : Sptr<PartInfo>();
        if (!part) {
            return DeviceResult::success();
        }
        const int index = part->getPartitionIndex();
        const std::string unit = "for partition " + std::to_string(index);
        const bool cdrom = part->getDiskType() == DISK_CDROM;
        // Boot files go only to partition index 0 and never to a CD-ROM. A folder is copied only
        // when no boot files are. For example, index 0 with a boot type and a copy path gets the
        // boot files only.
        const bool bootCopy = part->getBootType() != 0 && index == 0 && !cdrom;
        const bool folderCopy = !bootCopy && !part->getCopyPath().empty() && !cdrom;
        if (bootCopy || folderCopy) {
            // The unit at position 0 is copied without a switch; each later unit is first selected
            // with switchPartition, with the volume locked around the switch.
            if (i > 0) {
                TESSOR_HAND_ON(lock(device, VOLUME_LOCK, index));
                CPLOG(7, "Switch Partition %d .....", index);
                if (const int switched = device->switchPartition(static_cast<unsigned char>(index)); switched != 0) {
                    CPLOG(3, "%s SwitchPartition failed", device->getName());
                    // The code passed to failed is the negated answer of switchPartition.
                    return device->failed(-switched,
                                          "the switch to partition " + std::to_string(index) + " for its content failed");
                }
                shared_delay(SETTLE_MS);
                // After the settle pause the volume is locked again with VOLUME_LOCK_AGAIN and
                // then unlocked, so it is unlocked again before the copy.
                TESSOR_HAND_ON(lock(device, VOLUME_LOCK_AGAIN, index));
                TESSOR_HAND_ON(unlock(device, "after the switch " + unit));
            }
            if (bootCopy) {
                CPLOG(7, "Copy boot files %s .....", bootFile.c_str());
            } else {
                CPLOG(7, "copy %s partition %d", part->getCopyPath().c_str(), i);
            }
            // Every copy, including the one into the first unit, runs on an unlocked volume.
            TESSOR_HAND_ON(unlock(device, "before the copy " + unit));
            // The target is the drive name with a colon, for example "E" becomes "E:".
            const std::string& source = bootCopy ? bootFile : part->getCopyPath();
            if (const DeviceResult copied = copy(device, source, target); !copied.ok()) {
                const std::string failed =
                    (bootCopy ? "Copy boot file " + source + " to disk '" + target + "' failed"
                              : "Copy directory of '" + source + "' on disk '" + drive + "' failed") +
                    ": " + copied.cause();
                CPLOG(3, "%s", failed.c_str());
                // The copy's code is kept, but the cause is replaced by a line that names the
                // source and the drive and ends with the copy's own cause.
                return DeviceResult::failure(copied.code(), failed);
            }
        }
        // Units past MAX_UNITS are not filled, and the walk ends in success rather than failure.
        if (i + 1 >= FileSystemFactory::MAX_UNITS) {
            CPLOG(3, "LUN number %d is too big to used", i + 1);
            return DeviceResult::success();
        }
    }
}

}  // namespace Tessor::schema
