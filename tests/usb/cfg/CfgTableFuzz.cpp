// A device's configuration table adopted as a run that finds one in its
// version block does: the sector rebuilt for the station's controller, then
// the pages it leads to (external-code index, flag table, build
// information) read from the flash, and a login run's hidden unit looked
// for. The first bytes choose the controller and the function, the next 513
// are the version block, the rest answer the flash reads. The table's flash
// is bounded: the adoption takes a bit of memory a page.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "schema/device/VersionInfo.h"
#include "support/FuzzDevice.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CfgTableLayout.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cfg/FlashCtrlLayout.h"
#include "usb/task/init/CfgTableAccess.h"

namespace {

// The pages of a 64 GiB part: a page bitmap of 2 MiB.
constexpr int64_t kMostPages = int64_t(1) << 24;

// False when the table's flash records give more pages than kMostPages to a
// flash the adoption would take.
bool boundedFlash(const std::vector<uint8_t>& block)
{
    using namespace Tessor::usb;
    const std::optional<CfgVariant> variant =
        CfgTableLayout::variantOf(Tessor::schema::UsbConfiguration::instance()->getChipSet());
    if (!variant) {
        return true;  // no table is adopted
    }
    const CfgTableLayout layout = CfgTableLayout::of(*variant);
    FlashCtrl flash;
    CodeCtrl code;
    (void)FlashCtrlLayout::read(*variant, flash, block.data() + layout.flashInfo);  // the length read
    (void)CodeCtrlLayout::read(*variant, code, block.data() + layout.codeCtrl);
    // 2^31 blocks a chip are no flash: the adoption refuses them itself.
    return flash.bBlockPerChipExp >= 31 ||
           (int64_t(code.bCeCount) << flash.bBlockPerChipExp) * flash.wPagesPerBlock <= kMostPages;
}

}  // namespace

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
    if (!VersionInfo(block.data()).checkCfgTable() || !boundedFlash(block)) {
        return 0;
    }

    UsbDevice& device = fuzz_support::slotFor(input);
    if (!Tessor::usb::adoptCfgTable(&device, block.data())) {
        return 0;
    }
    if (config->getCurrentFunction() == FUNCTION_LOGIN) {
        (void)Tessor::usb::findHiddenLun(&device);  // any unit, or none, is an answer
    }
    return 0;
}
