/*
 * Answers the dummy-bitmap event without scanning: it marks the sector bitmap and its block bitmap
 * good, sets the bits of the sectors missing from each block of a TLC chip, refreshes the scan
 * table and chains to the event that saves the bitmap.
 */
#include "usb/ops/scan/UsbOpScanDummyBitmap.h"

#include <vector>

#include "schema/base/Assert.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/BlockBitmap.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/profile/FlashInfo.h"
#include "usb/scan/ScanTable.h"

namespace Tessor::usb {

using namespace schema;

Sptr<BaseState> UsbOpScanDummyBitmap::process(Sptr<BaseEvent> event)
{
    if (getDeviceEventType(event) != DEV_SIG_DUMMY_BITMAP) {
        return noState;
    }
    doCpLog(event);
    runTasks(event);
    updateToTotalProcess(event);
    UsbDevice* device = hasUsbDevice(event);
    TESSOR_ASSERT(device != nullptr);
    Sptr<SectorBitmap> bitmap = device->getSectorBitmap();
    TESSOR_ASSERT(bitmap);
    bitmap->setAsGood();
    bitmap->getBlockBitmap()->setAsGood();
    const _FLASH_CHIP_INFO& chip = *device->getFlashInfo()->getChipInfo();
    if (chip.TLC != 0) {
        // The pages a triple-level-cell block does not have count as bad.
        const int perPage = chip.SectorPerPage;
        // Each block's missing pages become bytes with every bit set. With PagePerBlock 256,
        // RealPagePerBlock 192 and 8 sectors a page, 64 × 8 = 512 sectors give 64 bytes of 0xFF.
        std::vector<unsigned char> missing(
            static_cast<size_t>((chip.PagePerBlock - chip.RealPagePerBlock) * perPage / 8), 0xFF);
        // The run starts right after a block's real pages, counted in sectors. For block 1 that is
        // 192 × 8 + 1 × 256 × 8 = 3584.
        for (int block = 0; block < chip.BlockPerChip; ++block) {
            // The missing pages lie inside the bitmap.
            (void)bitmap->updateBitmap(missing.data(), static_cast<int>(missing.size()),
                                 chip.RealPagePerBlock * perPage + block * chip.PagePerBlock * perPage);
        }
    }
    (void)bitmap->update(device);  // judged in memory: nothing can fail
    ScanTable(device).update4Scan(false);
    return chain(event, DEV_SIG_SAVE_BITMAP);
}

}  // namespace Tessor::usb
