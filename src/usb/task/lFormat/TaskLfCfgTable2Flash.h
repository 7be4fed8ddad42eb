// Writes the system area to the flash through the run's model, copy by
// copy with the one writer: in the factory function every copy the
// allocation made, the photo-frame areas and the index tables; in the user
// and login functions each copy the plug found, rewritten where it lies
// and read back before the next one is touched.
#pragma once

#include <string>
#include <vector>

#include "schema/task/BaseTask.h"

namespace Tessor::usb {
class AllocatAddress;
}

namespace Tessor::schema {

class BaseAddress;

class TaskLfCfgTable2Flash : public BaseTask {
public:
    TaskLfCfgTable2Flash(TASK_TYPE_T type, const std::string& name);

    [[nodiscard]] int startup(UsbDevice* device, Sptr<BaseEvent> event) override;
    int init() override;

private:
    static DeviceResult writeFactoryRun(UsbDevice* device);
    static DeviceResult rewrite(UsbDevice* device);
    // One address in every block that holds a page of `copy` the writer
    // programs; `withIndexRecord` adds the index record's.
    static void addBlocks(std::vector<Sptr<BaseAddress>>& blocks, const usb::AllocatAddress& copy,
                          bool withIndexRecord);
    static DeviceResult eraseBlocks(UsbDevice* device, const std::vector<Sptr<BaseAddress>>& blocks);
};

}  // namespace Tessor::schema
