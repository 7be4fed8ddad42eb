// Writes the system area to the flash: per address set the configuration
// table (and its index), the external code, the photo-frame code and data,
// the flag table, the build information and the page bitmap; then, in the
// factory function, the index tables.
#pragma once

#include <string>
#include <vector>

#include "schema/task/BaseTask.h"

namespace Tessor::usb {
class AllocatAddress;
class ScanObject;
}  // namespace Tessor::usb

namespace Tessor::schema {

class BaseAddress;
class KeptSystemPages;

class TaskLfCfgTable2Flash : public BaseTask {
public:
    TaskLfCfgTable2Flash(TASK_TYPE_T type, const std::string& name);

    [[nodiscard]] int startup(UsbDevice* device, Sptr<BaseEvent> event) override;
    int init() override;

private:
    // One address in every block that holds a system page of an address
    // set or, rewritten in place, of the device's table.
    static std::vector<Sptr<BaseAddress>> systemBlocks(UsbDevice* device);
    // Reads what the blocks hold that a rewrite in place does not write.
    static DeviceResult keepUnwritten(UsbDevice* device, const std::vector<Sptr<BaseAddress>>& blocks,
                                      KeptSystemPages& kept);
    // A rewrite in place of every copy the device holds, the one it booted
    // first; the objects end at the booted copy's addresses.
    static DeviceResult rewriteEveryCopy(UsbDevice* device);
    // Keeps, erases and rewrites the copy at the table's address; a failure
    // names the copy.
    static DeviceResult rewriteCopy(UsbDevice* device);
    static std::string copyName(int block, int page);
    static DeviceResult eraseBlocks(UsbDevice* device, const std::vector<Sptr<BaseAddress>>& blocks);
    // Rewrites table, code, flag table and build information where they are,
    // writes back what was kept and reads the code pages back.
    static DeviceResult writeInPlace(UsbDevice* device, const KeptSystemPages& kept);
    // The 6605's external-code index at `at`, filled from the code pages the
    // table lists, written and read back.
    static DeviceResult rewriteCodeIndex(UsbDevice* device, const Sptr<BaseAddress>& at);
    static DeviceResult writePass(UsbDevice* device, usb::ScanObject& reload, int i);
    // The build information belongs to the table: a page of it the flash
    // does not take fails the table.
    static DeviceResult writeBuildInfo(UsbDevice* device, const std::string& copy);
};

}  // namespace Tessor::schema
