// One run's model of the system area it writes, built once per run: the
// configuration table laid out once (the serial number taken once), the
// build information, the code, the flag table and page bitmap the run gives
// every copy, and the copies themselves, each a value of its places
// (AllocatAddress). What a copy holds is the model at the copy's places: the
// fields of the table that name the copy's own places come from them, every
// other byte is the same in every copy. A factory run lays its copies where
// the allocation put them; a user or login run rewrites the copies its plug
// found, with the table the device booted, its units (or password) as the
// run's settings give them, and what it keeps from the factory read from
// the device. One writer and one check take the model and a copy
// (SystemCopyWriter); the high format takes the table's units from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "schema/base/DeviceResult.h"
#include "schema/base/Sptr.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CfgVariant.h"
#include "usb/cfg/CodeCtrl.h"

namespace Tessor::schema {
class UsbDevice;
}

namespace Tessor::usb {

class CfgTable;
class CmdExternalCode;
class FlagPageBitmap;
class PageBitmap;
class SystemArea;

class SystemAreaModel {
public:
    using Bytes = std::vector<unsigned char>;

    // One piece of a copy, written and read back at the copy's places; a
    // failure carries the piece's device code.
    struct Piece {
        std::string name;  // "the configuration table"
        std::function<schema::DeviceResult()> write;
        std::function<schema::DeviceResult()> check;
    };

    // The model of a factory run, on the device: its table laid out once for
    // the address sets the allocation made, with the run's settings and
    // serial number; fails with the cause when the device gets no serial
    // number or the table cannot be laid out.
    [[nodiscard]] static schema::DeviceResult buildForFactoryRun(schema::UsbDevice* device);
    // The model of a user or login run, on the device: the table the device
    // booted with the units or password the run set, at every copy the
    // plug found (`area`); fails with DeviceCode::EXTERNAL_CODE_WRITE_FAILED
    // when the station's external code needs more pages than a copy lists.
    [[nodiscard]] static schema::DeviceResult buildForRewrite(schema::UsbDevice* device, const SystemArea& area);

    // The copies of the run, in the order they are written.
    const std::vector<Sptr<AllocatAddress>>& copies() const { return m_copies; }
    // Whether the run rewrites copies found on the device, in place.
    bool rewrites() const { return m_rewrite; }
    // The table sector copy `copy` holds.
    Bytes tableImage(const AllocatAddress& copy) const;
    // The build-information sector every copy holds.
    Bytes buildImage() const;
    // The pieces of copy `i`, in the order they are written.
    std::vector<Piece> piecesOf(size_t i) const;
    // Gives `table` the model's records, for what is sent and formatted
    // after the system area is written.
    void restore(CfgTable& table) const;

private:
    explicit SystemAreaModel(schema::UsbDevice* device);
    // Takes the device's table as it is laid out now, and the codes the run writes.
    [[nodiscard]] schema::DeviceResult capture();
    Piece tablePiece(const AllocatAddress& copy) const;
    Piece indexRecordPiece(const AllocatAddress& copy) const;
    Piece codeIndexPiece(const AllocatAddress& copy) const;
    Piece codePiece(const Sptr<CmdExternalCode>& code, const std::string& name, const AllocatAddress::Address& pages) const;
    // The photo-frame code on `pages`; `kept`, as the device holds it, when
    // the station's does not take them.
    Piece dpfPiece(const std::vector<AllocatAddress::Address>& pages, const Bytes& kept) const;
    Piece flagPiece(const AllocatAddress& copy) const;
    Piece buildPiece(const AllocatAddress& copy) const;
    Piece pageBitmapPiece(const AllocatAddress& copy) const;
    // Pages kept as they were read, `sectors` sectors each, in order in `bytes`.
    Piece keptPiece(const std::string& name, int code, const std::vector<AllocatAddress::Address>& pages,
                    int sectors, const Bytes& bytes) const;

    schema::UsbDevice* m_device;
    CfgVariant m_variant{};
    bool m_rewrite = false;
    int m_pagesPerBlock = 0;
    Bytes m_image;
    CodeCtrl m_code;
    BuildInfo m_build;
    Sptr<CmdExternalCode> m_externalCode;
    Sptr<CmdExternalCode> m_dpfCode;
    Sptr<FlagPageBitmap> m_flag;
    Sptr<PageBitmap> m_pageBitmap;
    std::vector<Sptr<AllocatAddress>> m_copies;
    // A rewrite: the code pages' sectors past the station's image and the
    // photo-frame code's, as the booted copy holds them (for a station with
    // no photo-frame code of their size), and each copy's flag table as read.
    int m_keptSectors = 0;
    Bytes m_keptCode;
    Bytes m_keptDpf;
    std::vector<Bytes> m_flagTables;
};

}  // namespace Tessor::usb
