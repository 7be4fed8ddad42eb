// One copy of the system area, as the places it lies at: its configuration
// table and index record, external-code index (6605), external code and
// photo-frame code (its children are the pages), flag table, build
// information and page bitmap, and its external-code index record. A copy
// is this value in every run: the allocation of a factory run makes it, a
// user or login run reads it from a table's code-control record. The
// device's own object of this class holds the copies of its run as its
// children.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "schema/base/Sptr.h"
#include "schema/data/BaseAddress.h"
#include "schema/data/BaseData.h"
#include "usb/cfg/CfgVariant.h"
#include "usb/cfg/CodeCtrl.h"
#include "usb/cfg/ExternalCodeIndex.h"

namespace Tessor::usb {

class AllocatAddress : public schema::BaseData {
public:
    using Address = Sptr<schema::BaseAddress>;

    AllocatAddress();

    // The places a table of `variant` whose code-control record is `code`
    // and whose build information lies `buildOffset` pages after it leads
    // to on a flash of `pagesPerBlock` pages a block, read from sector
    // `startSector` of each page. Page numbers of the record count from page
    // 0 of the table's block; the 6605's code pages, which its external-code
    // index lists, are taken from that index (takeCodeIndex), its
    // photo-frame code from the run (setDpfCodeAddress); the page bitmap is
    // one page in each block the record lists.
    static Sptr<AllocatAddress> placesOf(schema::UsbDevice* device, CfgVariant variant, const CodeCtrl& code,
                                         uint8_t buildOffset, int pagesPerBlock, int startSector);

    // Releases every address but the external-code index's and gives the
    // set a fresh, all-zero external-code index.
    int init() override;

    Address getCfgTableAddress() const { return m_cfgTable; }
    void setCfgTableAddress(Address a) { m_cfgTable = a; }
    Address getCfgTableIndexAddress() const { return m_cfgTableIndex; }
    void setCfgTableIndexAddress(Address a) { m_cfgTableIndex = a; }
    Address getExternalCodeIndexAddress() const { return m_externalCodeIndex; }
    void setExternalCodeIndexAddress(Address a) { m_externalCodeIndex = a; }
    Address getExternalCodeAddress() const { return m_externalCode; }
    void setExternalCodeAddress(Address a) { m_externalCode = a; }
    // Its children are the photo-frame code pages of this copy.
    Address getDpfCodeAddress() const { return m_dpfCode; }
    void setDpfCodeAddress(Address a) { m_dpfCode = a; }
    Address getFlagTableAddress() const { return m_flagTable; }
    void setFlagTableAddress(Address a) { m_flagTable = a; }
    Address getBuildInfoAddress() const { return m_buildInfo; }
    void setBuildInfoAddress(Address a) { m_buildInfo = a; }
    Address getPageBitmapAddress() const { return m_pageBitmap; }
    void setPageBitmapAddress(Address a) { m_pageBitmap = a; }
    Sptr<ExternalCodeIndex> getExternalCodeIndex() const { return m_externalCodeIndexRecord; }

    // The pages a container address holds; nothing for an empty address.
    static std::vector<Address> pagesOf(const Address& address);
    // A container address of `device` holding `pages`, the inverse of pagesOf.
    static Address containerOf(schema::UsbDevice* device, const std::vector<Address>& pages);
    // The blocks that hold the page bitmap, in the order it is stored.
    std::vector<int> pageBitmapBlocks() const;
    // The 6605's code pages, from its external-code index as read back,
    // counted from page 0 of the table's block on a flash of `pagesPerBlock`.
    void takeCodeIndex(const unsigned char* index, int pagesPerBlock);
    // Every page the copy holds: table, index record, external-code index,
    // code and photo-frame code, flag table, build information and page bitmap.
    std::vector<Address> allPages() const;
    // The same but the page bitmap's, which lies in blocks of its own.
    std::vector<Address> pagesButPageBitmap() const;
    // The first of the external-code index and the flag table that does not
    // lie between the table and the build information, where every run
    // lays them out; none when both do.
    Address strayFromRun() const;
    // All pages from the table's to the build information's, at most 256:
    // the build information's offset is one byte.
    std::vector<Address> runPages() const;
    // "the copy of the system area at block B page P"
    std::string name() const;
    // "block B page P", with the chip when it is not the first.
    static std::string nameOf(const schema::BaseAddress& page);

private:
    Address m_cfgTable;
    Address m_cfgTableIndex;
    Address m_externalCodeIndex;
    Address m_externalCode;
    Address m_dpfCode;
    Address m_flagTable;
    Address m_buildInfo;
    Address m_pageBitmap;
    Sptr<ExternalCodeIndex> m_externalCodeIndexRecord;
};

}  // namespace Tessor::usb
