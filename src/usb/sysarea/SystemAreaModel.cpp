/*
 * Models the system area a device is to be given, and splits each copy into pieces, each a name
 * with a write step and a check step that reads it back. A model is built either for a factory run
 * or for a rewrite. For a factory run it uses the copies allocated on the device and a table
 * finished with the run's settings. For a rewrite it uses a SystemArea read off the device,
 * keeping its code bytes, photo-frame bytes and flag tables so the pieces the station does not
 * rebuild go back as found. Both builders call capture for the table image, code-control record,
 * build information and code, then store the model on the device. piecesOf gives one copy's pieces
 * in a fixed order, each built with its own placed data.
 */
#include "usb/sysarea/SystemAreaModel.h"

#include <cstring>
#include <utility>

#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/AddressFactory.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CfgTableIndex.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cfg/ExternalCodeIndex.h"
#include "usb/cfg/TlcPages.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/cmd/PlaneLayout.h"
#include "usb/sysarea/SystemArea.h"

namespace Tessor::usb {

using schema::BaseAddress;
using schema::DeviceCode;
using schema::DeviceResult;

namespace {

// Writing and reading back one object of a copy at its own places.
template <class Object>
SystemAreaModel::Piece objectPiece(const std::string& name, schema::UsbDevice* device, Sptr<Object> object)
{
    // Both lambdas capture the same Sptr and device pointer, so a piece's write and its check act
    // on one object.
    return {name, [device, object] { return object->writeFlash(device); },
            [device, object] { return object->validateFlash(device); }};
}

}  // namespace

SystemAreaModel::SystemAreaModel(schema::UsbDevice* device) : m_device(device), m_build(nullptr)
{
    // Every piece captures this pointer, so a model without a device is refused at once.
    TESSOR_ASSERT(device != nullptr);
}

DeviceResult SystemAreaModel::capture()
{
    Sptr<CfgTable> table = m_device->getCfgTable();
    // Precondition: the device already holds a table with a variant and a code-control record; the
    // build information read below is assumed present too.
    TESSOR_ASSERT(table && table->getVariant() && table->getCodeCtrl());
    m_variant = *table->getVariant();
    const std::optional<Bytes> image = table->sealedImage();
    // An empty optional means the sealed table does not fit its sector; the builder then fails
    // before any field past the variant is set.
    if (!image) {
        return DeviceResult::failure(DeviceCode::CFG_TABLE_WRITE_FAILED,
                                     "the configuration table does not fit its sector");
    }
    m_image = *image;
    m_code = table->getCodeCtrl()->record();
    m_build = *table->getBuildInfo();
    m_pagesPerBlock = m_device->getDiskInfo()->getPagesPerBlock();
    m_externalCode = m_device->getExternalCode();
    // Photo-frame code is taken only when the configuration supports it; otherwise m_dpfCode stays
    // null, which piecesOf and dpfPiece test.
    if (schema::UsbConfiguration::instance()->isDpfSupport()) {
        m_dpfCode = m_device->getDpfCode();
    }
    return DeviceResult::success();
}

DeviceResult SystemAreaModel::buildForFactoryRun(schema::UsbDevice* device)
{
    Sptr<SystemAreaModel> model(new SystemAreaModel(device));
    Sptr<AllocatAddress> sets = device->getAllocatAddress();
    // A null set list makes the loop run zero times, so the empty check below refuses it.
    for (int i = 0; sets && i < sets->getCount(); ++i) {
        Sptr<AllocatAddress> copy = sets->getData(i);
        TESSOR_ASSERT(copy);
        model->m_copies.push_back(copy);
    }
    if (model->m_copies.empty()) {
        return DeviceResult::failure(DeviceCode::CFG_TABLE_WRITE_FAILED, "no copy of the system area is allocated");
    }
    // Every copy carries the one serial number the run takes.
    Sptr<CfgTable> table = device->getCfgTable();
    if (DeviceResult taken = table->takeRunSettings(); !taken.ok()) {
        CPLOG(3, "Update Config Table of device %s faile", device->getName());
        return taken;
    }
    // The table is finished against the first allocated copy only; tableImage later re-places the
    // image for each copy.
    if (DeviceResult finished = table->finish(device, model->m_copies.front()); !finished.ok()) {
        CPLOG(3, "Update Config Table of device %s faile", device->getName());
        return DeviceResult::failure(DeviceCode::CFG_TABLE_WRITE_FAILED,
                                     "filling the configuration table: " + finished.cause());
    }
    // capture runs after finish so the captured image carries the run's settings and serial
    // number.
    TESSOR_HAND_ON(model->capture());
    // The flag table and page bitmap are taken only on single-plane layouts; otherwise they stay
    // null and piecesOf leaves their pieces out.
    if (PlaneLayout::isSinglePlane(device)) {
        model->m_flag = device->getFlagBitmap();
        model->m_pageBitmap = device->getPageBitmap();
    }
    // The model reaches the device only on success; every early return leaves the device's
    // previous model in place.
    device->setSystemAreaModel(model);
    return DeviceResult::success();
}

DeviceResult SystemAreaModel::buildForRewrite(schema::UsbDevice* device, const SystemArea& area)
{
    Sptr<SystemAreaModel> model(new SystemAreaModel(device));
    // Marks the model so piecesOf gives the rewrite's pieces instead of the factory run's.
    model->m_rewrite = true;
    TESSOR_HAND_ON(model->capture());
    model->m_build.rewritten(CfgDeviceView::of(device));
    TESSOR_ASSERT(!area.copies().empty());
    const SystemCopyRead& booted = area.copies().front();
    // The booted copy's page size and kept bytes serve every copy's kept pieces.
    model->m_keptSectors = booted.sectorsPerPage();
    model->m_keptCode = booted.codeBytes();
    model->m_keptDpf = booted.dpfBytes();
    for (const SystemCopyRead& read : area.copies()) {
        model->m_copies.push_back(read.places());
        // m_flagTables runs parallel to m_copies; an empty entry, given where the copy keeps no
        // page bitmap, means no flag-table piece for that copy.
        model->m_flagTables.push_back(read.pageBitmap().empty() ? Bytes() : read.flagTable());
    }
    // The station's code goes to each copy's code pages; one that lists
    // fewer than the code takes would lose a piece.
    for (const Sptr<AllocatAddress>& copy : model->m_copies) {
        CmdExternalCode code(*model->m_externalCode);
        code.setAddress(copy->getExternalCodeAddress());
        // An empty page list means the code does not fit the pages this copy lists; one such copy
        // refuses the whole rewrite.
        if (code.getPagesWritten(device).empty()) {
            CPLOG(3, "The external code cannot be written to the code pages the table of device %s lists",
                  device->getName());
            return DeviceResult::failure(DeviceCode::EXTERNAL_CODE_WRITE_FAILED,
                                         "the external code does not fit the code pages " + copy->name() + " lists");
        }
    }
    // The copies found are the run's: the triple-level-cell placement keeps
    // clear of their pages.
    device->resetAllocatAddress();
    // The found copies replace the device's allocation, so later placement sees their pages as
    // taken.
    for (const Sptr<AllocatAddress>& copy : model->m_copies) {
        device->getAllocatAddress()->addData(Sptr<schema::BaseData>(copy));
    }
    device->setSystemAreaModel(model);
    return DeviceResult::success();
}

SystemAreaModel::Bytes SystemAreaModel::tableImage(const AllocatAddress& copy) const
{
    Bytes image = CfgTable::placedImage(m_variant, m_image, m_code, copy, m_pagesPerBlock);
    // Resized to the captured image's length before sealing, so every copy's image has the same
    // size as the table's own.
    image.resize(m_image.size());
    CfgTable::seal(image.data());
    return image;
}

SystemAreaModel::Bytes SystemAreaModel::buildImage() const
{
    // The build information is serialized into a zeroed sector; bytes it does not fill stay zero.
    Bytes sector(SECTOR_BYTES, 0);
    BuildInfo build(m_build);
    (void)build.serialize(sector.data());  // always 0
    return sector;
}

void SystemAreaModel::restore(CfgTable& table) const
{
    // The first copy is the booted one on a rewrite and the first allocated one on a factory run.
    Bytes image = tableImage(*m_copies.front());
    (void)table.takeImage(image.data());  // the image is the table's own layout
}

std::vector<SystemAreaModel::Piece> SystemAreaModel::piecesOf(size_t i) const
{
    // i indexes m_copies and, on a rewrite, m_flagTables as well.
    TESSOR_ASSERT(i < m_copies.size());
    const AllocatAddress& copy = *m_copies[i];
    const ChipSetCapabilities& firmware = ChipSetCapabilities::of(m_variant);
    std::vector<Piece> pieces;
    // Index records are written only on factory runs and only where the firmware uses them and the
    // copy has index pages.
    if (!m_rewrite && firmware.indexRecords && copy.getCfgTableIndexAddress()) {
        pieces.push_back(indexRecordPiece(copy));
    }
    pieces.push_back(tablePiece(copy));
    if (firmware.codeIndex) {
        pieces.push_back(codeIndexPiece(copy));
    }
    // Factory run: every piece is rebuilt from the station's data.
    if (!m_rewrite) {
        pieces.push_back(codePiece(m_externalCode, "external code", copy.getExternalCodeAddress()));
        if (m_dpfCode) {
            pieces.push_back(codePiece(m_dpfCode, "photo-frame code", copy.getDpfCodeAddress()));
        }
        if (m_flag) {
            pieces.push_back(flagPiece(copy));
        }
        pieces.push_back(buildPiece(copy));
        if (m_pageBitmap) {
            pieces.push_back(pageBitmapPiece(copy));
        }
        return pieces;
    }
    // The station's code on the code pages it takes; the pages the copy
    // lists past them (the photo-frame code of a frame) and the 6605's
    // photo-frame code, which it does not list, as the device holds them.
    pieces.push_back(codePiece(m_externalCode, "external code", copy.getExternalCodeAddress()));
    CmdExternalCode code(*m_externalCode);
    code.setAddress(copy.getExternalCodeAddress());
    const size_t written = code.getPagesWritten(m_device).size();
    const std::vector<AllocatAddress::Address> listed = AllocatAddress::pagesOf(copy.getExternalCodeAddress());
    // Example: a copy lists 5 code pages and the station's code takes 3; with 4 kept sectors per
    // page, from is 12 sectors' bytes, and the last 2 listed pages get the kept code from there
    // on.
    if (listed.size() > written) {
        const size_t from = written * size_t(m_keptSectors) * SECTOR_BYTES;
        // std::min keeps the start inside the kept code; when it holds less, past comes out short
        // or empty and keptPiece refuses the piece.
        const Bytes past(m_keptCode.begin() + long(std::min(from, m_keptCode.size())), m_keptCode.end());
        const std::vector<AllocatAddress::Address> pages(listed.begin() + long(written), listed.end());
        // On a photo-frame station they are the frame's code.
        pieces.push_back(m_dpfCode ? dpfPiece(pages, past)
                                   : keptPiece("external code past the station's image",
                                               DeviceCode::EXTERNAL_CODE_WRITE_FAILED, pages, m_keptSectors, past));
    }
    const std::vector<AllocatAddress::Address> dpf = AllocatAddress::pagesOf(copy.getDpfCodeAddress());
    // Dpf pages the copy lists are always restored, from the station's code or the kept bytes as
    // dpfPiece chooses.
    if (!dpf.empty()) {
        pieces.push_back(dpfPiece(dpf, m_keptDpf));
    }
    if (!m_flagTables[i].empty()) {
        pieces.push_back(keptPiece("flag table", DeviceCode::BAD_BLOCK_TABLE_WRITE_FAILED,
                                   {copy.getFlagTableAddress()}, 1, m_flagTables[i]));
    }
    pieces.push_back(buildPiece(copy));
    return pieces;
}

SystemAreaModel::Piece SystemAreaModel::tablePiece(const AllocatAddress& copy) const
{
    Sptr<CfgTable> table = m_device->getCfgTable();
    // The image is built now and captured by value, so later changes to the table do not reach
    // this piece.
    const Bytes image = tableImage(copy);
    const Sptr<BaseAddress> at = copy.getCfgTableAddress();
    schema::UsbDevice* device = m_device;
    constexpr int code = DeviceCode::CFG_TABLE_WRITE_FAILED;
    return {"configuration table", [=] { return table->writeImage(device, at, image, code); },
            [=] { return table->validateImage(device, at, image, code); }};
}

SystemAreaModel::Piece SystemAreaModel::indexRecordPiece(const AllocatAddress& copy) const
{
    // Each piece has its own index object, so its write and check share one image.
    Sptr<CfgTableIndex> index(new CfgTableIndex(m_device));
    Sptr<BaseAddress> pages(new BaseAddress(m_device, 0, 0, 0));
    pages->addData(Sptr<schema::BaseData>(copy.getCfgTableIndexAddress()));
    index->setAddress(pages);
    // The record points at this copy's table, with bSysStart0 from the captured code-control
    // record.
    index->pointAt(copy.getCfgTableAddress(), m_code.bSysStart0);
    schema::UsbDevice* device = m_device;
    // The check compares with the image the write built; a check on its
    // own builds it first.
    return {"configuration-table index", [=] { return index->writeFlash(device); },
            [=] {
                // update rebuilds the image the write would have built, so a check without a prior
                // write still has something to compare.
                TESSOR_HAND_ON(index->update(device));
                return index->validateFlash(device);
            }};
}

SystemAreaModel::Piece SystemAreaModel::codeIndexPiece(const AllocatAddress& copy) const
{
    Sptr<ExternalCodeIndex> index = copy.getExternalCodeIndex();
    const Sptr<BaseAddress> table = copy.getCfgTableAddress();
    const Sptr<BaseAddress> code = copy.getExternalCodeAddress();
    const Sptr<BaseAddress> at = copy.getExternalCodeIndexAddress();
    schema::UsbDevice* device = m_device;
    // fill recomputes the copy's own index from its table and code pages on each call, so both
    // steps start from the same content.
    const auto fill = [=] { return index->update(device, *table, *code); };
    // Its write shows only in the check that follows.
    return {"external-code index",
            [=] {
                TESSOR_HAND_ON(fill());
                // The write's result is discarded; a failed write surfaces only when the check
                // reads back.
                index->writeFlash(device, at);
                return DeviceResult::success();
            },
            [=] {
                TESSOR_HAND_ON(fill());
                return index->validateFlash(device, at);
            }};
}

SystemAreaModel::Piece SystemAreaModel::codePiece(const Sptr<CmdExternalCode>& prototype, const std::string& name,
                                                  const AllocatAddress::Address& pages) const
{
    // Each piece gets its own copy so setting its pages leaves the prototype's address unchanged.
    Sptr<CmdExternalCode> code(new CmdExternalCode(*prototype));
    code->setAddress(pages);
    return objectPiece(name, m_device, code);
}

SystemAreaModel::Piece SystemAreaModel::dpfPiece(const std::vector<AllocatAddress::Address>& pages,
                                                 const Bytes& kept) const
{
    // The station's photo-frame code where its pages are the frame's, so a
    // page damaged in a way that reads clean is written right; the frame's
    // own where the station has none of the frame's size.
    if (m_dpfCode && size_t(AddressFactory::codePages(m_dpfCode->getCode(), m_keptSectors).total) == pages.size()) {
        // containerOf gathers the listed pages into one address for the code object.
        return codePiece(m_dpfCode, "photo-frame code", AllocatAddress::containerOf(m_device, pages));
    }
    return keptPiece("photo-frame code", DeviceCode::DPF_CODE_WRITE_FAILED, pages, m_keptSectors, kept);
}

SystemAreaModel::Piece SystemAreaModel::flagPiece(const AllocatAddress& copy) const
{
    Sptr<FlagPageBitmap> flag(new FlagPageBitmap(*m_flag));
    flag->setAddress(copy.getFlagTableAddress());
    // The flag table is rebuilt to match this copy's page-bitmap blocks; if that fails, both steps
    // return the failure and the flash is never touched.
    const DeviceResult filled = flag->rebuild(copy.pageBitmapBlocks());
    if (!filled.ok()) {
        const DeviceResult refused = filled.within("the flag table cannot repeat the page bitmap's blocks");
        return {"flag table", [=] { return refused; }, [=] { return refused; }};
    }
    return objectPiece("flag table", m_device, flag);
}

SystemAreaModel::Piece SystemAreaModel::buildPiece(const AllocatAddress& copy) const
{
    Sptr<BuildInfo> build(new BuildInfo(m_build));
    build->setAddress(copy.getBuildInfoAddress());
    return objectPiece("build information page", m_device, build);
}

SystemAreaModel::Piece SystemAreaModel::pageBitmapPiece(const AllocatAddress& copy) const
{
    Sptr<PageBitmap> bitmap(new PageBitmap(*m_pageBitmap));
    bitmap->setAddress(copy.getPageBitmapAddress());
    return objectPiece("page bitmap", m_device, bitmap);
}

SystemAreaModel::Piece SystemAreaModel::keptPiece(const std::string& name, int code,
                                                  const std::vector<AllocatAddress::Address>& pages, int sectors,
                                                  const Bytes& bytes) const
{
    // stride is one page's bytes; kept bytes hold the pages back to back at this stride.
    const size_t stride = size_t(sectors) * SECTOR_BYTES;
    schema::UsbDevice* device = m_device;
    // Example: 4 pages of 2 sectors with bytes for only 3 pages is refused as holding 3 pages for
    // 4.
    if (bytes.size() < pages.size() * stride) {
        const DeviceResult refused = DeviceResult::failure(
            code, "the device holds " + std::to_string(bytes.size() / stride) + " pages of its " + name + " for " +
                      std::to_string(pages.size()));
        return {name, [=] { return refused; }, [=] { return refused; }};
    }
    const auto write = [=] {
        for (size_t k = 0; k < pages.size(); ++k) {
            // writeOrder may give several pages for one listed page; each is programmed with the
            // same bytes, and the first failure stops the write.
            for (const Sptr<BaseAddress>& page : TlcPages::writeOrder(device, pages[k])) {
                if (device->writeFlashSectors(page, sectors, bytes.data() + k * stride) != 0) {
                    return device->failed(code, "programming the " + name + " at " + AllocatAddress::nameOf(*page));
                }
            }
        }
        return DeviceResult::success();
    };
    const auto check = [=] {
        for (size_t k = 0; k < pages.size(); ++k) {
            // The check reads only the listed page, not the extra pages the write order added.
            const unsigned char* read = device->readFlashSectors(pages[k], sectors);
            if (read == nullptr) {
                return device->failed(code, "reading the " + name + " back at " + AllocatAddress::nameOf(*pages[k]));
            }
            // The whole stride is compared, so a difference in any sector of the page fails the
            // check.
            if (std::memcmp(read, bytes.data() + k * stride, stride) != 0) {
                return DeviceResult::failure(code, "the " + name + " at " + AllocatAddress::nameOf(*pages[k]) +
                                                       " read back differs from it");
            }
        }
        return DeviceResult::success();
    };
    return {name, write, check};
}

}  // namespace Tessor::usb
