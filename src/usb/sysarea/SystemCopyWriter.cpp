/*
 * Writes or checks one copy of a model by going through its pieces in the order piecesOf gives. It
 * stops at the first piece that fails, logs it, and returns the failure with the piece and copy
 * named. reloadFirmware asks the scan object to take the table and code, and reports a failed
 * table download as a failed table write.
 */
#include "usb/sysarea/SystemCopyWriter.h"

#include <string>

#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/device/UsbDevice.h"
#include "usb/scan/ScanObject.h"
#include "usb/sysarea/SystemAreaModel.h"

namespace Tessor::usb {

using schema::DeviceResult;

namespace {

std::string copyName(size_t i) { return "system-area copy " + std::to_string(i); }

}  // namespace

DeviceResult SystemCopyWriter::write(const SystemAreaModel& model, size_t i)
{
    // Pieces are written in order, and a failure stops the loop, so the pieces after it are left
    // as the device held them.
    for (const SystemAreaModel::Piece& piece : model.piecesOf(i)) {
        if (const DeviceResult written = piece.write(); !written.ok()) {
            CPLOG(3, "Writing the %s of %s failed: %s", piece.name.c_str(), copyName(i).c_str(),
                  written.cause().c_str());
            return written.within("writing the " + piece.name + " of " + copyName(i));
        }
    }
    CPLOG(7, "%s is written", copyName(i).c_str());
    return DeviceResult::success();
}

DeviceResult SystemCopyWriter::check(const SystemAreaModel& model, size_t i)
{
    for (const SystemAreaModel::Piece& piece : model.piecesOf(i)) {
        // The check stops at the first piece that does not read back, and later pieces are not
        // read.
        if (const DeviceResult checked = piece.check(); !checked.ok()) {
            CPLOG(3, "The %s of %s did not read back as written: %s", piece.name.c_str(), copyName(i).c_str(),
                  checked.cause().c_str());
            return checked.within("the " + piece.name + " of " + copyName(i) + " did not read back as written");
        }
    }
    CPLOG(5, "%s reads back as written", copyName(i).c_str());
    return DeviceResult::success();
}

DeviceResult SystemCopyWriter::reloadFirmware(ScanObject& reload, CMD_COMMON_T firmware)
{
    DeviceResult loaded = reload.updateCfgAndCode(firmware);
    if (loaded.ok()) {
        return loaded;
    }
    CPLOG(3, "The controller of device %s did not take its table and firmware for the flash",
          reload.getDevice()->getName());
    // Only a table download failure is recast, keeping its cause. Every other failure is returned
    // as the scan object gave it.
    return loaded.code() == schema::DeviceCode::CFG_TABLE_DOWNLOAD_FAILED
               ? DeviceResult::failure(schema::DeviceCode::CFG_TABLE_WRITE_FAILED, loaded.cause())
               : loaded;
}

}  // namespace Tessor::usb
