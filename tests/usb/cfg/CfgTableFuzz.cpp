// A device's configuration table adopted as a run that finds one in its
// version block does: the sector rebuilt for the station's controller, then
// the pages it leads to (external-code index, flag table, build
// information) read from the flash, and a login run's hidden unit looked
// for. The first bytes choose the controller and the function, the next 513
// are the version block, the rest answer the flash reads. The table's flash
// is bounded: the adoption takes a bit of memory a page.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "schema/device/VersionInfo.h"
#include "support/FuzzDevice.h"
#include "usb/cfg/CfgTable.h"
#include "usb/task/init/CfgTableAccess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Tessor::schema;
    fuzz_support::enterStation();
    fuzz_support::InputBytes input(data, size);
    UsbConfiguration* config = UsbConfiguration::instance();
    config->setChipSet(fuzz_support::chipSetOf(input.byte()));
    const _FUNCTION_T functions[] = {FUNCTION_FACTORY, FUNCTION_USER, FUNCTION_LOGIN};
    config->setCurrentFunction(functions[input.byte() % 3]);
    const std::vector<uint8_t> block = input.take(Tessor::usb::CfgTable::kImageRoom);
    // A run adopts the table of a version block that starts with its signature.
    if (!VersionInfo(block.data()).checkCfgTable() || !fuzz_support::boundedFlash(block.data())) {
        return 0;
    }

    const fuzz_support::SlotInUse slot(fuzz_support::scriptedRecord(input));
    UsbDevice& device = slot.device();
    if (!Tessor::usb::adoptCfgTable(&device, block.data())) {
        return 0;
    }
    if (config->getCurrentFunction() == FUNCTION_LOGIN) {
        (void)Tessor::usb::findHiddenLun(&device);  // any unit, or none, is an answer
    }
    return 0;
}
