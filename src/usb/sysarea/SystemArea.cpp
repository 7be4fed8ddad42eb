#include "usb/sysarea/SystemArea.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "core/ByteOrder.h"
#include "core/Sector.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/PartInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/AddressFactory.h"
#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CfgPageSteps.h"
#include "usb/cfg/CfgPartition.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CfgTableIndex.h"
#include "usb/cfg/CfgTableLayout.h"
#include "usb/cfg/ChipSetCapabilities.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cmd/BlockBitmap.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/sysarea/ErasedSector.h"
#include "usb/sysarea/FlashRecordFit.h"
#include "usb/sysarea/IndexTablesRead.h"
#include "usb/sysarea/PhotoFrameTableRead.h"
#include "usb/sysarea/SystemAreaModel.h"
#include "usb/sysarea/SystemCopyCompare.h"
#include "usb/sysarea/TlcDuplicatesRead.h"

namespace Tessor::usb {

namespace {

using Bytes = std::vector<unsigned char>;

int level1Header(schema::UsbDevice* device)
{
    Sptr<schema::VersionInfo> version = device->getVersion();
    return !version || version->getVersionNumber() == schema::VERSION_6706 ? 8 : 6;
}

// Finds the copies and index records and checks them with the index tables.
class Search {
public:
    Search(schema::UsbDevice* device, CfgTable& booted, bool downloaded)
        : m_device(device),
          m_variant(*booted.getVariant()),
          m_layout(CfgTableLayout::of(m_variant)),
          m_booted(booted.getCodeCtrl()->record()),
          m_record(booted.getFlashCtrl()->record()),
          // The plug reads on through the flash the table read its own pages through.
          m_flash(booted.readThrough() && !downloaded
                      ? *booted.readThrough()
                      : BootedFlash(device, m_record, m_booted, booted.getFlashCtrl()->getDiskInfo(), downloaded)),
          m_ppb(m_flash.geometry()->getPagesPerBlock()),
          m_pages(int64_t{m_flash.geometry()->getTotalBlocks()} * m_ppb),
          m_start(booted.startSector()),
          m_indexed(ChipSetCapabilities::ofDevice(device).indexRecords)
    {
        // Where the table names its own page, as the firmware it boots finds it.
        const int64_t own = int64_t{m_booted.wCfgTblBlkAddr} * m_ppb + m_booted.bCfgTblPage;
        if (takeCopy(own) != Table::copy) {
            m_fault = "the table the device booted does not stand on the flash at " +
                      AllocatAddress::nameOf(*m_flash.pageAt(own, m_start));
            return;
        }
        findOthers();
        if (m_indexed) {
            findCopiesBelowIndexTables();
        }
        m_fault = firstFault();
    }

    const std::vector<SystemCopyRead>& copies() const { return m_reads; }

    // Each record with the copy it leads to, once the records are sound.
    std::vector<SystemArea::IndexRecord> indexRecords() const
    {
        std::vector<SystemArea::IndexRecord> records;
        for (const Record& record : m_records) {
            const int64_t page = *CfgTableIndex::tablePageOf(record.image.data());
            const SystemCopyRead* copy = copyAt(page);
            if (copy != nullptr) {
                records.push_back({m_flash.pageAt(record.step, 0), record.image, size_t(copy - m_reads.data())});
            }
        }
        return records;
    }

    const std::string& fault() const { return m_fault; }
    const std::vector<IndexTablesRead::SetTables>& indexTables() const { return m_indexTables; }

private:
    // The copy whose sound table names `page` as its own.
    const SystemCopyRead* copyAt(int64_t page) const
    {
        for (const SystemCopyRead& read : m_reads) {
            if (m_flash.linearOf(*read.places()->getCfgTableAddress()) == page) {
                return &read;
            }
        }
        return nullptr;
    }

    // What a page read for a copy's table holds: a copy's table, naming the
    // page as its own; no sound table; or a sound one naming another page.
    enum class Table { copy, none, another };

    // Reads the copy whose table stands on `page`, once.
    [[nodiscard]] Table takeCopy(int64_t page)
    {
        if (copyAt(page) != nullptr) {
            return Table::copy;
        }
        Bytes sector = page < m_pages ? m_flash.read(page, m_start, 1) : Bytes();
        if (sector.empty() || !CfgTable::isSealed(sector.data())) {
            return Table::none;
        }
        CodeCtrl code;
        CodeCtrlLayout::read(m_variant, code, sector.data() + m_layout.codeCtrl);
        if (int64_t{code.wCfgTblBlkAddr} * m_ppb + code.bCfgTblPage != page) {
            return Table::another;
        }
        const uint8_t buildOffset = sector[static_cast<size_t>(m_layout.pageOffset4Build)];
        m_reads.emplace_back(m_flash, m_variant, code, buildOffset, m_start, std::move(sector));
        return Table::copy;
    }

    // The step pages of either flash mode hold a table, or, for firmware that
    // finds its table through an index, from block 2 on an index record.
    void findOthers()
    {
        std::set<int64_t> steps;
        for (const uint8_t mode : {0, 2}) {
            for (const uint32_t step : CfgPageSteps::v31Positions(mode)) {
                if (step < m_pages) {
                    steps.insert(step);
                }
            }
        }
        for (const int64_t step : steps) {
            if (!m_indexed || step / m_ppb < CfgTableIndex::kFirstBlock) {
                // A sound table naming another page may be a duplicate on
                // triple-level-cell flash, never on a step the firmware reads.
                const Table held = takeCopy(step);
                if (held == Table::none) {
                    m_tableless.push_back({step, "holds no sound table"});
                } else if (held == Table::another &&
                           CfgPageSteps::v31CfgTable8stepCheck(static_cast<int>(step), m_booted.bFlashMode)) {
                    m_tableless.push_back({step, "holds a table naming another page"});
                }
                continue;
            }
            Bytes image = m_flash.read(step, 0, CfgTableIndex::kSectors);
            if (!image.empty() && CfgTableIndex::tablePageOf(image.data())) {
                const int64_t table = *CfgTableIndex::tablePageOf(image.data());
                // The first record that leads to a copy is that copy's.
                if (takeCopy(table) == Table::copy && !copyAt(table)->places()->getCfgTableIndexAddress()) {
                    copyAt(table)->places()->setCfgTableIndexAddress(m_flash.pageAt(step, 0));
                }
                m_records.push_back({step, std::move(image)});
            } else if (!image.empty() &&
                       CfgPageSteps::v31CfgTable8stepCheck(static_cast<int>(step), m_booted.bFlashMode)) {
                // Erased, or a record the firmware passes over; a bad page
                // reads as neither.
                if (isErasedSector(image.data())) {
                    if (step / m_ppb != blockBitmapBlock()) {
                        m_noRecordSteps.push_back({step, Bytes()});
                    }
                } else if (CfgTableIndex::holdsImage(image.data())) {
                    m_noRecordSteps.push_back({step, std::move(image)});
                }
            }
        }
        CPLOG(7, "Device %s holds %d copies of its system area and %d index records", m_device->getName(),
              static_cast<int>(m_reads.size()), static_cast<int>(m_records.size()));
    }

    // Index-pointer firmware finds a copy through its record alone, and the
    // layout lays every copy in the blocks below the index tables of block
    // set 0, its table on its block's first usable page: a copy standing
    // there that no record led to is read too, so that the records are held
    // to every copy the layout laid.
    void findCopiesBelowIndexTables()
    {
        const SystemCopyRead& booted = m_reads.front();
        if (!booted.missing().empty()) {
            return;
        }
        const std::map<int64_t, std::string> known = systemBlocks();
        const IndexTablesRead tables(m_flash, m_booted, m_record, booted.pageBitmap(), level1Header(m_device), known);
        if (tables.tables().empty()) {
            return;
        }
        const int64_t level1 = m_flash.linearOf(*tables.tables().front().pages.front()) / m_ppb;
        const std::optional<PageBitmap> bitmap =
            booted.pageBitmap().empty() ? std::nullopt : std::optional<PageBitmap>(std::in_place, m_ppb, booted.pageBitmap());
        // Block 0 holds the controller's boot data.
        for (int64_t block = 1; block < level1; ++block) {
            const std::optional<int> first =
                bitmap ? bitmap->findFreePageInBlock(static_cast<int>(block)) : std::optional<int>(0);
            if (known.count(block) == 0 && first) {
                (void)takeCopy(block * m_ppb + *first);  // what is no copy of its own place is none
            }
        }
    }

    // The block the scan kept for its block bitmap: the first good block,
    // which gets nothing else, so it holds the block bitmap's sector or
    // reads erased; the bad ones below it read as neither. -1 when none does.
    int64_t blockBitmapBlock()
    {
        if (!m_blockBitmapBlock) {
            m_blockBitmapBlock = -1;
            for (int64_t block = 0; block * m_ppb < m_pages && *m_blockBitmapBlock < 0; ++block) {
                const Bytes first = m_flash.read(block * m_ppb, 0, 1);
                if (!first.empty() && (isErasedSector(first.data()) || BlockBitmap::isOwnSector(first.data()))) {
                    m_blockBitmapBlock = block;
                }
            }
        }
        return *m_blockBitmapBlock;
    }

    std::string firstFault()
    {
        for (const SystemCopyRead& read : m_reads) {
            if (!read.missing().empty()) {
                return read.name() + " is not whole: " + read.missing();
            }
        }
        std::string fault = recordFault();
        if (fault.empty()) {
            fault = lostCopyFault();
        }
        if (fault.empty()) {
            fault = disagreement();
        }
        if (fault.empty()) {
            const Bytes& bitmap = m_reads.front().pageBitmap();
            const IndexTablesRead tables(m_flash, m_booted, m_record, bitmap, level1Header(m_device), systemBlocks());
            fault = tables.fault();
            m_indexTables = tables.tables();
        }
        if (fault.empty()) {
            fault = systemSetFault();
        }
        // A frame's photo-frame code reads its table.
        if (fault.empty() && (m_booted.PhotoEn != 0 || !m_reads.front().dpfBytes().empty())) {
            fault = dpfCodeFault();
            if (fault.empty()) {
                fault = PhotoFrameTableRead(m_flash).fault();
            }
        }
        return fault;
    }

    // The factory marks usable in the page bitmap as many pages of each
    // block of the system area's set as the code-control record gives that
    // set; block mode keeps no bits per page.
    std::string systemSetFault() const
    {
        const Bytes& bitmap = m_reads.front().pageBitmap();
        if (bitmap.empty() || (m_booted.blockModeFlags & 1) != 0) {
            return "";
        }
        const int pages = m_booted.bPageTblValidPage + 1;
        // Index records lie in blocks of their own, taken before the sets.
        std::map<int64_t, std::string> blocks;
        for (const SystemCopyRead& read : m_reads) {
            const AllocatAddress::Address& record = read.places()->getCfgTableIndexAddress();
            for (const AllocatAddress::Address& page : read.places()->allPages()) {
                if (!record || m_flash.linearOf(*page) != m_flash.linearOf(*record)) {
                    blocks.emplace(m_flash.linearOf(*page) / m_ppb, read.name());
                }
            }
        }
        for (const auto& [block, what] : blocks) {
            const int64_t usable = PageBitmap::usablePages(bitmap, block, m_ppb);
            if (usable != pages) {
                return m_reads.front().name() + ", which the device booted, gives the system area's set " +
                       std::to_string(pages) + " pages a block, where the page bitmap leaves block " +
                       std::to_string(block) + ", which holds part of " + what + ", " + std::to_string(usable);
            }
        }
        return "";
    }

    // What of the system area lies in each flash block that holds some of it.
    std::map<int64_t, std::string> systemBlocks() const
    {
        std::map<int64_t, std::string> blocks;
        for (const SystemCopyRead& read : m_reads) {
            for (const AllocatAddress::Address& page : read.places()->allPages()) {
                blocks.emplace(m_flash.linearOf(*page) / m_ppb, read.name());
            }
        }
        for (const Record& record : m_records) {
            blocks.emplace(record.step / m_ppb, "the index record at " + AllocatAddress::nameOf(*m_flash.pageAt(record.step, 0)));
        }
        return blocks;
    }

    // No record lists a frame's photo-frame code behind the external-code
    // index, and without a page bitmap an erased page of it reads as one
    // the factory passed over: on a station for frames, each copy holds as
    // many pages of it as the station's photo-frame code takes, which a user
    // run writes there.
    std::string dpfCodeFault() const
    {
        const SystemCopyRead& booted = m_reads.front();
        const Sptr<CmdExternalCode> station = m_device->getDpfCode();
        if (!booted.places()->getExternalCodeIndexAddress() || !schema::UsbConfiguration::instance()->isDpfSupport() ||
            !station || !station->getCode()) {
            return "";
        }
        const int takes = AddressFactory::codePages(station->getCode(), booted.sectorsPerPage()).total;
        for (const SystemCopyRead& read : m_reads) {
            const size_t holds = AllocatAddress::pagesOf(read.places()->getDpfCodeAddress()).size();
            if (holds != size_t(takes)) {
                return read.name() + " is not whole: it holds " + std::to_string(holds) +
                       " pages of photo-frame code between its table and its build information, the station's (" +
                       station->getCode()->fileNames() + ") takes " + std::to_string(takes);
            }
        }
        return "";
    }

    // The copies in the order the layout lays them: by their tables' places.
    std::vector<const SystemCopyRead*> inLayoutOrder() const
    {
        std::vector<const SystemCopyRead*> copies;
        for (const SystemCopyRead& read : m_reads) {
            copies.push_back(&read);
        }
        std::sort(copies.begin(), copies.end(), [&](const SystemCopyRead* a, const SystemCopyRead* b) {
            return m_flash.linearOf(*a->places()->getCfgTableAddress()) <
                   m_flash.linearOf(*b->places()->getCfgTableAddress());
        });
        return copies;
    }

    std::string recordName(int64_t step) const
    {
        return "the index record at " + AllocatAddress::nameOf(*m_flash.pageAt(step, 0));
    }

    // The first byte where `image` differs from the record the layout gives
    // `copy`, but the flash format, which the device's part gives (held to
    // the flash once it is identified); none when it does not.
    std::optional<size_t> differenceFrom(const Bytes& image, const SystemCopyRead& copy) const
    {
        const Bytes laid = CfgTableIndex::imageOf(
            image[3], static_cast<uint32_t>(m_flash.linearOf(*copy.places()->getCfgTableAddress())),
            copy.code().bSysStart0);
        const auto differs = std::mismatch(image.begin(), image.end(), laid.begin());
        return differs.first == image.end() ? std::nullopt : std::optional<size_t>(differs.first - image.begin());
    }

    // The records as the layout lays them out, rebuilt from the copies'
    // places: one a copy, in the copies' order on the step pages, each
    // leading to its own copy and as the writer makes it. A copy with no
    // record in its place, two records leading to one copy, records in
    // another order and a record damaged where it reads as none are a
    // system area that is not whole; the last copy lost whole with its
    // record leaves one copy fewer.
    std::string recordFault() const
    {
        if (!m_indexed) {
            return "";
        }
        for (const Record& record : m_records) {
            const int64_t page = *CfgTableIndex::tablePageOf(record.image.data());
            if (!CfgTableIndex::isWholeImage(record.image.data())) {
                return recordName(record.step) + " is not whole";
            }
            if (copyAt(page) == nullptr) {
                return recordName(record.step) + " names page " + std::to_string(page) + ", where no table stands";
            }
        }
        size_t next = 0;
        auto place = m_noRecordSteps.begin();
        for (const SystemCopyRead* copy : inLayoutOrder()) {
            const Record* found = next < m_records.size() ? &m_records[next] : nullptr;
            const int64_t before = found != nullptr ? found->step : m_pages;
            const auto lost = std::find_if(place, m_noRecordSteps.end(),
                                           [&](const auto& step) { return step.first >= before; });
            const SystemCopyRead* to = found != nullptr ? copyAt(*CfgTableIndex::tablePageOf(found->image.data())) : nullptr;
            if (to == copy) {
                if (const std::optional<size_t> differs = differenceFrom(found->image, *copy)) {
                    return recordName(found->step) + " differs in byte " + std::to_string(*differs) +
                           " from the one the layout gives " + copy->name();
                }
                ++next;
                place = lost;
                continue;
            }
            if (place != lost) {
                const auto& [step, image] = *place;
                return copy->name() + " has no index record leading to it: the one at " +
                       AllocatAddress::nameOf(*m_flash.pageAt(step, 0)) +
                       (image.empty() ? " is erased"
                                      : " holds no sound record, differing in byte " +
                                            std::to_string(differenceFrom(image, *copy).value_or(0)) +
                                            " from the one the layout gives it");
            }
            if (to != nullptr) {
                return recordName(found->step) + " leads to " + to->name() + ", where the layout gives it " +
                       copy->name() + ": it differs in byte " +
                       std::to_string(differenceFrom(found->image, *copy).value_or(0));
            }
            return copy->name() + " has no index record leading to it";
        }
        if (next < m_records.size()) {
            const Record& extra = m_records[next];
            const int64_t page = *CfgTableIndex::tablePageOf(extra.image.data());
            const auto first = std::find_if(m_records.begin(), m_records.end(), [&](const Record& r) {
                return *CfgTableIndex::tablePageOf(r.image.data()) == page;
            });
            return recordName(extra.step) + " leads to " + copyAt(page)->name() + ", as the one at " +
                   AllocatAddress::nameOf(*m_flash.pageAt(first->step, 0)) + " does";
        }
        // The records stand one after the other: the firmware would pass
        // over a step page between them that holds none to the next record.
        // After the last one, a record damaged where it reads as none leads
        // no copy the firmware finds.
        std::set<int64_t> pieces;
        for (const SystemCopyRead& read : m_reads) {
            for (const AllocatAddress::Address& page : read.places()->allPages()) {
                pieces.insert(m_flash.linearOf(*page));
            }
        }
        for (const auto& [step, image] : m_noRecordSteps) {
            const bool between = !m_records.empty() && step < m_records.back().step;
            if (between || (!image.empty() && pieces.count(step) == 0)) {
                return recordName(step) + (image.empty() ? " is erased" : " holds no sound record") +
                       (between ? ", before the one at " + AllocatAddress::nameOf(*m_flash.pageAt(m_records.back().step, 0))
                                : "");
            }
        }
        return "";
    }

    // A copy whose table was lost (erased, zeroed, forged, naming another
    // page, or bits flipped under a dropped parity) leaves the rest of it
    // behind: a step page, before the last copy found or after it, where no
    // piece of a copy found lies, that holds no table of its own but has the
    // code every copy holds where a copy's first code page lies from its
    // table, is such a copy. A copy lost whole leaves no code, and a bad
    // block's page reads as data but holds no code there.
    std::string lostCopyFault() const
    {
        const SystemCopyRead& booted = m_reads.front();
        const std::vector<AllocatAddress::Address> code = AllocatAddress::pagesOf(booted.places()->getExternalCodeAddress());
        const size_t codePage = size_t(booted.sectorsPerPage()) * SECTOR_BYTES;
        if (code.empty() || booted.codeBytes().size() < codePage) {
            return "";
        }
        const Bytes firstCode(booted.codeBytes().begin(), booted.codeBytes().begin() + std::ptrdiff_t(codePage));
        const int64_t codeOffset =
            m_flash.linearOf(*code.front()) - m_flash.linearOf(*booted.places()->getCfgTableAddress());
        int64_t last = -1;
        const SystemCopyRead* lastCopy = nullptr;
        std::set<int64_t> pieces;
        for (const SystemCopyRead& read : m_reads) {
            if (const int64_t table = m_flash.linearOf(*read.places()->getCfgTableAddress()); table > last) {
                last = table;
                lastCopy = &read;
            }
            for (const AllocatAddress::Address& page : read.places()->allPages()) {
                pieces.insert(m_flash.linearOf(*page));
            }
            for (const int block : read.places()->pageBitmapBlocks()) {
                for (int64_t page = int64_t{block} * m_ppb; page < int64_t{block + 1} * m_ppb; ++page) {
                    pieces.insert(page);
                }
            }
        }
        std::set<int64_t> blocks;
        for (const int64_t page : pieces) {
            blocks.insert(page / m_ppb);
        }
        for (const auto& [step, holds] : m_tableless) {
            const int64_t codeAt = step + codeOffset;
            if (codeOffset <= 0 || codeAt >= m_pages || pieces.count(step) != 0 || pieces.count(codeAt) != 0) {
                continue;
            }
            // Past the last copy found, the layout lays a next one on the
            // first step page of the booted flash mode in a block no copy
            // holds, past a bad block's: a step page read erased holds none.
            const bool past = step > last;
            if (past && (blocks.count(step / m_ppb) != 0 ||
                         !CfgPageSteps::v31CfgTable8stepCheck(static_cast<int>(step), m_booted.bFlashMode))) {
                continue;
            }
            if (m_flash.read(codeAt, m_start, booted.sectorsPerPage()) == firstCode) {
                return "the step page at " + AllocatAddress::nameOf(*m_flash.pageAt(step, 0)) + " " + holds +
                       " but a copy's code follows it, " + (past ? "after " : "before ") + lastCopy->name();
            }
            if (const Bytes held = m_flash.read(step, m_start, 1); past && !held.empty() && isErasedSector(held.data())) {
                break;
            }
        }
        return "";
    }

    // Each copy's own places, then every other byte against the booted copy.
    std::string disagreement() const
    {
        const SystemCopyCompare compare(m_variant, m_ppb);
        for (const SystemCopyRead& read : m_reads) {
            if (std::string fault = compare.ownPlaces(read); !fault.empty()) {
                return fault;
            }
        }
        const SystemCopyRead& booted = m_reads.front();
        for (size_t i = 1; i < m_reads.size(); ++i) {
            if (std::string fault = compare.againstBooted(m_reads[i], booted); !fault.empty()) {
                return fault;
            }
        }
        return "";
    }

    struct Record {
        int64_t step;
        Bytes image;
    };

    schema::UsbDevice* m_device;
    CfgVariant m_variant;
    CfgTableLayout m_layout;
    CodeCtrl m_booted;
    FlashCtrl m_record;
    BootedFlash m_flash;
    int m_ppb;
    int64_t m_pages;
    int m_start;
    bool m_indexed;
    std::vector<SystemCopyRead> m_reads;
    std::vector<Record> m_records;
    // Step pages of the booted flash mode read without a record: erased
    // (no bytes), or holding a record's image that is not sound.
    std::vector<std::pair<int64_t, Bytes>> m_noRecordSteps;
    // Step pages that hold no table of their own place, and how.
    std::vector<std::pair<int64_t, const char*>> m_tableless;
    std::optional<int64_t> m_blockBitmapBlock;
    std::vector<IndexTablesRead::SetTables> m_indexTables;
    std::string m_fault;
};

// Why the units `table` gives, as a user run takes them, do not lay out
// within the real capacity the build information `build` beside it gives
// where it gives one:
// a run would fail half-way on a unit past the disk or too small for its
// file system. Empty when they do.
std::string unitsFault(CfgTable& table, const std::vector<unsigned char>& build)
{
    BuildInfo info(nullptr);
    (void)info.reverseSerialize(const_cast<unsigned char*>(build.data()));  // always 0
    schema::ConfigInfo settings;
    int64_t total = 0;
    for (const Sptr<schema::PartInfo>& part : table.getPartitionCtrl()->getPartitions()) {
        settings.addPartInfo(part);
        total += part->getCapacity();
    }
    // A login run's build information gives none.
    if (info.getRealCapacity() != 0 && total > int64_t{info.getRealCapacity()}) {
        return "its units take " + std::to_string(total) + " sectors, past the " +
               std::to_string(info.getRealCapacity()) + " its build information gives";
    }
    settings.setRealCapacity(static_cast<int>(total));
    settings.setConfigCapacity(static_cast<int>(total));
    if (const schema::DeviceResult laid = settings.laidOut(); !laid.ok()) {
        return "its units cannot be laid out: " + laid.cause();
    }
    return "";
}

// A copy lost whole leaves a device with fewer copies, but a run's own
// check holds the flash to every copy the run wrote, each as the run built
// it: the first one not found where the run laid it, or holding another
// table or build information than the run wrote there, named; empty when
// each is the run's.
std::string unlikeRun(schema::UsbDevice* device, const SystemArea& area, CfgVariant variant)
{
    const Sptr<SystemAreaModel> model = device->getSystemAreaModel();
    if (!model) {
        return "";
    }
    const SystemCopyCompare compare(variant, device->getDiskInfo()->getPagesPerBlock());
    for (const Sptr<AllocatAddress>& wrote : model->copies()) {
        const auto found = std::find_if(area.copies().begin(), area.copies().end(), [&](const SystemCopyRead& read) {
            return read.places()->getCfgTableAddress()->getPhyAddress() == wrote->getCfgTableAddress()->getPhyAddress() &&
                   read.places()->getCfgTableAddress()->getChipNo() == wrote->getCfgTableAddress()->getChipNo();
        });
        if (found == area.copies().end()) {
            return wrote->name() + ", which the run wrote, is not on the flash";
        }
        if (const std::string differs = compare.againstWritten(*found, model->tableImage(*wrote), model->buildImage());
            !differs.empty()) {
            return wrote->name() + " holds another system area than the run wrote there: it differs in " + differs;
        }
    }
    return "";
}

}  // namespace

Sptr<SystemArea> SystemArea::read(schema::UsbDevice* device, CfgTable& booted, bool downloaded)
{
    Sptr<SystemArea> area(new SystemArea());
    const Search search(device, booted, downloaded);
    area->m_copies = search.copies();
    area->m_records = search.indexRecords();
    area->m_indexTables = search.indexTables();
    area->m_variant = *booted.getVariant();
    area->m_fault = search.fault();
    if (area->m_fault.empty() && !area->m_copies.empty()) {
        if (const std::string units = unitsFault(booted, area->m_copies.front().build()); !units.empty()) {
            area->m_fault = area->m_copies.front().name() + ", which the device booted: " + units;
        }
    }
    if (area->m_fault.empty()) {
        area->m_fault = unlikeRun(device, *area, area->m_variant);
    }
    if (!area->m_fault.empty() && !area->m_copies.empty()) {
        area->m_copies.front().flash().forget();  // a refused device is read no more
    }
    return area;
}

schema::DeviceResult SystemArea::refusal(schema::UsbDevice* device, const std::string& fault)
{
    CPLOG(3, "The system area of %s is not whole: %s", device->getName(), fault.c_str());
    return schema::DeviceResult::failure(schema::DeviceCode::NO_CFG_TABLE,
                                         "the system area its configuration table describes is not whole: " + fault);
}

std::string SystemArea::flashFault(schema::UsbDevice* device) const
{
    if (m_copies.empty()) {
        return "";
    }
    std::string fault = fitFault(device);
    m_copies.front().flash().forget();  // the plug's last read of the flash
    return fault;
}

std::string SystemArea::fitFault(schema::UsbDevice* device) const
{
    const SystemCopyRead& booted = m_copies.front();
    if (std::string fault =
            FlashRecordFit::faultOf(device, m_variant, booted.table().data(), booted.code(), booted.places(),
                                    booted.build().data());
        !fault.empty()) {
        return booted.name() + ", which the device booted, does not fit the flash: " + fault;
    }
    for (const IndexRecord& record : m_records) {
        const SystemCopyRead& copy = m_copies.at(record.copy);
        CfgTableIndex made(device);
        made.pointAt(copy.places()->getCfgTableAddress(), copy.code().bSysStart0);
        if (!made.update(device).ok() ||
            std::memcmp(made.image(), record.image.data(), CfgTableIndex::kImageSize) != 0) {
            return "the index record at " + AllocatAddress::nameOf(*record.at) +
                   " gives another flash format than the flash the station identified";
        }
    }
    if (std::string fault = TlcDuplicatesRead::faultOf(device, m_copies); !fault.empty()) {
        return fault;
    }
    return TlcDuplicatesRead::indexTablesFault(device, booted.flash(), m_indexTables);
}

}  // namespace Tessor::usb
