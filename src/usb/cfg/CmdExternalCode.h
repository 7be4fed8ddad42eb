// Downloads a firmware image into the controller's RAM piece by piece, or
// writes it into the code pages of the system area and reads them back.
// Each piece of a flash image has its own run of pages: piece k's write i
// goes to page slot k x P + i, P being the pages one piece needs.
#pragma once

#include <string>
#include <vector>

#include "schema/data/BaseCmdData.h"
#include "usb/cfg/CodeTypes.h"
#include "usb/cfg/ExternalCode.h"

namespace Tessor::usb {

class CodeData;

class CmdExternalCode : public schema::BaseCmdData {
public:
    CmdExternalCode(schema::UsbDevice* device, const std::string& name, CODE_TYPE_T type);
    CmdExternalCode(const std::string& name, CODE_TYPE_T type);

    int myInit() override;
    schema::DeviceResult writeFlash(schema::UsbDevice* device) override;
    schema::DeviceResult validateFlash(schema::UsbDevice* device) override;

    CODE_TYPE_T getType() const { return m_type; }
    // The image taken from the code factory when this command was made.
    Sptr<ExternalCode> getCode() const { return m_code; }
    // Sectors over all pieces; 0 without an image.
    int getCodeLength() const;
    // Page slots one piece takes with `sectorsPerPage`.
    int getPagesPerPiece(int sectorsPerPage) const;
    // The pages writeFlash programs on the device, in its order; empty when
    // it would write none.
    std::vector<Sptr<schema::BaseAddress>> getPagesWritten(schema::UsbDevice* device);

private:
    bool isFlashType() const { return m_type == CODE_TYPE_FLASH || m_type == CODE_TYPE_DPF; }
    // The device code a failure of this image has: the external code's,
    // the photo-frame code's, or a firmware download's.
    int failureCode() const;
    // A failure, logged, when the code factory gave no image.
    schema::DeviceResult hasImage() const;
    schema::DeviceResult download(schema::UsbDevice* device, const CodeData& piece);
    // The image's pages are allocated and the device's table gives its
    // sectors per page (set in `sectorsPerPageOut`).
    schema::DeviceResult placed(schema::UsbDevice* device, int& sectorsPerPageOut);
    // Block set 0's sectors per page from the device's table; 0 when unknown.
    static int sectorsPerPage(schema::UsbDevice* device);
    // The slot's address, or empty after logging why there is none.
    Sptr<schema::BaseAddress> slotAddress(int slot, int piece);
    // The device's failure of `step` ("programming", "reading back") on a page of the image.
    schema::DeviceResult failOn(schema::UsbDevice* device, const schema::BaseAddress& address, const char* step);
    // One page of the image: its slot's address, the sectors it holds.
    struct Slot {
        int piece = 0;
        Sptr<schema::BaseAddress> address;
        const unsigned char* bytes = nullptr;
        int count = 0;
    };
    // Calls visit(slot) for each page the image takes on the flash, in
    // order, up to the first that fails; a slot without an address fails.
    template <class Visit>
    schema::DeviceResult forEachSlot(int sectorsPerPage, Visit&& visit);
    schema::DeviceResult comparePiece(int k, const unsigned char* expected, const unsigned char* read, int count);

    CODE_TYPE_T m_type;
    Sptr<ExternalCode> m_code;
};

}  // namespace Tessor::usb
