/*
 * Base behaviour for the photo-frame area writers. Each writer holds its area as an address whose
 * children are its blocks, reads those blocks by index, and writes a subclass's command buffer
 * through an AreaWriter. The write happens only after blocksAllocated confirms the area has a
 * first block. The device-level object is cached at initialisation for subclasses to query.
 */
#include "usb/dpf/DpfCmd.h"

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/BitmapGeometry.h"
#include "usb/dpf/AreaWriter.h"

namespace Tessor::usb {

using schema::BaseAddress;
using schema::DeviceResult;

DpfCmd::DpfCmd(schema::UsbDevice* device, const std::string& name, schema::PHOTO_ADDRESS_T type)
    : BaseCmdData(device, name), m_type(type)
{
    init();
}

DpfCmd::DpfCmd(schema::UsbDevice* device, const unsigned char* /*raw*/, schema::PHOTO_ADDRESS_T type)
    : DpfCmd(device, "DpfCmd", type)
{
}

int DpfCmd::myInit()
{
    // Empty when the writer has no device, so subclasses that use m_dpfDevice need one.
    m_dpfDevice = m_device != nullptr ? m_device->getDpfDevice() : nullptr;
    return 0;
}

int DpfCmd::sectorsPerAreaBlock(schema::UsbDevice* device)
{
    const BitmapGeometry geometry = BitmapGeometry::ofDevice(device);
    // Example: 120 usable pages of 4 sectors give 480 sectors per area block.
    return geometry.usablePages() * geometry.sectorsPerPage;
}

Sptr<BaseAddress> DpfCmd::getAreaBlock(int n)
{
    Sptr<BaseAddress> area = getAddress();
    if (!area) {
        return Sptr<BaseAddress>();
    }
    Sptr<BaseData> child = area->getData(n);
    Sptr<BaseAddress> block = child;
    // Every child of an area must be a block address; past the last block the child is empty, and
    // so is the result.
    TESSOR_ASSERT(!child || block);
    return block;
}

int DpfCmd::getAreaBlocks()
{
    Sptr<BaseAddress> area = getAddress();
    return area ? area->getCount() : 0;
}

DeviceResult DpfCmd::blocksAllocated(schema::UsbDevice* device)
{
    if (!getAreaBlock(0)) {
        CPLOG(3, "Address has not allocated for %s of device %s which need write to Flash", getName(),
              device->getName());
        return DeviceResult::failure(schema::DeviceCode::DPF_DATA_WRITE_FAILED, "no blocks are allocated for it");
    }
    return DeviceResult::success();
}

DeviceResult DpfCmd::writeFlash(schema::UsbDevice* device)
{
    TESSOR_HAND_ON(blocksAllocated(device));
    CPLOG(7, "Download DPF Data %s to Flash at %s", getName(), getAreaBlock(0)->logData());
    const int sectors = getSectorLength();
    const unsigned char* buffer = getCmdBuffer();
    // When there is nothing to write, as this base class reports by default, the call succeeds
    // without touching flash, though the blocks check above still runs first.
    if (sectors <= 0 || buffer == nullptr) {
        return DeviceResult::success();
    }
    AreaWriter writer(device, this);
    return writer.write(buffer, sectors, sectors);
}

}  // namespace Tessor::usb
