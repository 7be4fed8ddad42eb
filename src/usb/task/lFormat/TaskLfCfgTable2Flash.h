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
class BuildInfo;
class ScanObject;
struct SystemCopy;
struct SystemPlaces;
}  // namespace Tessor::usb

namespace Tessor::schema {

class BaseAddress;
struct CopyWriters;
class KeptSystemPages;

class TaskLfCfgTable2Flash : public BaseTask {
public:
    TaskLfCfgTable2Flash(TASK_TYPE_T type, const std::string& name);

    [[nodiscard]] int startup(UsbDevice* device, Sptr<BaseEvent> event) override;
    int init() override;

private:
    // One address in every block that holds a system page of an address
    // set or of the copy at `places`.
    static std::vector<Sptr<BaseAddress>> systemBlocks(UsbDevice* device, const usb::SystemPlaces& places);
    // Reads what the blocks hold that a rewrite in place of the copy does not write.
    static DeviceResult keepUnwritten(UsbDevice* device, const usb::SystemPlaces& places,
                                      CopyWriters& writers, const std::vector<Sptr<BaseAddress>>& blocks,
                                      KeptSystemPages& kept);
    // A rewrite in place of every copy the device holds, the one it booted first.
    static DeviceResult rewriteEveryCopy(UsbDevice* device);
    // Keeps, erases and rewrites the copy; a failure names it.
    static DeviceResult rewriteCopy(UsbDevice* device, const usb::SystemCopy& copy);
    static DeviceResult eraseBlocks(UsbDevice* device, const std::vector<Sptr<BaseAddress>>& blocks);
    // Rewrites the copy's table, code, flag table and build information
    // where they are, writes back what was kept and reads the code pages back.
    static DeviceResult writeInPlace(UsbDevice* device, const usb::SystemCopy& copy, CopyWriters& writers,
                                     const KeptSystemPages& kept);
    // The 6605's external-code index at the copy's place, filled from the
    // code pages its table lists, written and read back.
    static DeviceResult rewriteCodeIndex(UsbDevice* device, const usb::SystemPlaces& places,
                                         const Sptr<BaseAddress>& code);
    static DeviceResult writePass(UsbDevice* device, usb::ScanObject& reload, int i);
    // The build information belongs to the table: a page of it the flash
    // does not take fails the table.
    static DeviceResult writeBuildInfo(UsbDevice* device, usb::BuildInfo& build, const std::string& copy);
};

}  // namespace Tessor::schema
