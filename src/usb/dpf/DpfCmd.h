// The writer of one photo-frame area: writes a command buffer of whole
// sectors at the start of its area. Its address is the area: a container
// whose children are the area's blocks in allocation order.
#pragma once

#include <string>

#include "schema/base/DeviceResult.h"
#include "schema/data/BaseCmdData.h"
#include "schema/dpf/PhotoAddress.h"

namespace Tessor::schema {
class BaseAddress;
class DpfDevice;
}  // namespace Tessor::schema

namespace Tessor::usb {

class DpfCmd : public schema::BaseCmdData {
public:
    DpfCmd(schema::UsbDevice* device, const std::string& name, schema::PHOTO_ADDRESS_T type);
    // The writer of the area by the name "DpfCmd"; nothing is taken from the
    // buffer.
    DpfCmd(schema::UsbDevice* device, const unsigned char* raw, schema::PHOTO_ADDRESS_T type);
    ~DpfCmd() override = default;

    int myInit() override;

    // Writes the area: here the command buffer at its start. Fails with
    // DeviceCode::DPF_DATA_WRITE_FAILED, the cause naming what was refused.
    schema::DeviceResult writeFlash(schema::UsbDevice* device) override;

    // The sectors of the command buffer to write, and the buffer.
    virtual int getSectorLength() { return 0; }
    virtual const unsigned char* getCmdBuffer() { return nullptr; }

    schema::PHOTO_ADDRESS_T getType() const { return m_type; }
    // The sectors an area holds in each of its blocks: on triple-level-cell
    // flash only the pages that exist, the rest of the nominal block is none.
    static int sectorsPerAreaBlock(schema::UsbDevice* device);
    // Block n of the area, empty past its last block.
    Sptr<schema::BaseAddress> getAreaBlock(int n);
    int getAreaBlocks();

protected:
    // A failure (logged) when the area has no blocks to write to.
    schema::DeviceResult blocksAllocated(schema::UsbDevice* device);

    schema::DpfDevice* m_dpfDevice = nullptr;

private:
    schema::PHOTO_ADDRESS_T m_type;
};

}  // namespace Tessor::usb
