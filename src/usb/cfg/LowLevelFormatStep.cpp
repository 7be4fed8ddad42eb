/*
 * Groups the flash's blocks into block sets for the low-level format and places the system area in
 * one of them. m_blockLists holds one block list per start sector r and run length c+1 at index
 * r*s+c, s being sectors per page, copied from the sector bitmap. getMaxBlockSet picks the cell,
 * pages per block and blocks giving the most sectors and marks those blocks in m_blockUsed;
 * deleteBlocksFromList then drops them. setupSetList picks the block-mode path or the normal one,
 * and setupSpecialSetList searches low pages for a set that takes the system area; a refusal left
 * by any step becomes the reason of a TOO_MANY_BAD_BLOCKS failure.
 */
#include "usb/cfg/LowLevelFormatStep.h"

#include <algorithm>
#include <array>

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cfg/AddressFactory.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cmd/BitRange.h"
#include "usb/cmd/BlockBitmap.h"
#include "usb/cmd/BlockSet.h"
#include "usb/cmd/IndexTableSet.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/cmd/SetList.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;
using schema::UsbDevice;

namespace {

// Smaller sets are not worth an index table of their own.
constexpr int kMinFirstSetBlocks = 40;
// A later set on the normal path needs 60 blocks; the first needs kMinFirstSetBlocks.
constexpr int kMinLaterSetBlocks = 60;
// Later sets on the special path are kept from 29 blocks.
constexpr int kMinSpecialLaterSetBlocks = 29;
// The special builder looks for the configuration table's page below this.
constexpr int kSpecialPageLimit = 65536;

int totalPlanesOf(UsbDevice* device)
{
    Sptr<schema::PlaneInfo> plane = device->getCurrentPlaneInfo();
    // A device without plane information counts as one plane.
    return plane ? plane->getTotalPlanes() : 1;
}

// The pages holding the page bitmap itself count as usable in every copy of
// the system area.
void releasePageBitmapBlocks(UsbDevice* device, PageBitmap& pages)
{
    Sptr<AllocatAddress> copies = device->getAllocatAddress();
    const int blocksPerChip = device->getDiskInfo()->getBlocksPerChip();
    for (Sptr<schema::BaseData> c = copies ? copies->getNextData({}) : Sptr<schema::BaseData>(); c;
         c = copies->getNextData(c)) {
        Sptr<AllocatAddress> copy = c;
        Sptr<schema::BaseAddress> where = copy ? copy->getPageBitmapAddress() : Sptr<schema::BaseAddress>();
        if (where) {
            // Blocks are numbered across chips: chip 1, block 5 with 1024 blocks per chip is 1029.
            // With no copies, nothing is released.
            pages.releaseBlock(where->getChipNo() * blocksPerChip + where->getBlockNo());
        }
    }
}

// The device's address factory, made for it when it has none yet.
Sptr<AddressFactory> addressFactoryOf(UsbDevice* device)
{
    Sptr<AddressFactory> factory = device->getAddress();
    // A new factory is not attached here; callers set it on the device only once the system area
    // is placed in it.
    return factory ? factory : Sptr<AddressFactory>(new AddressFactory(device));
}

}  // namespace

LowLevelFormatStep::LowLevelFormatStep(UsbDevice* device, const std::string& name) : BaseCmdData(device, name)
{
    init();
}

LowLevelFormatStep::~LowLevelFormatStep() = default;

int LowLevelFormatStep::init()
{
    TESSOR_ASSERT(getDevice() != nullptr && m_diskInfo);
    // The block lists get s*s cells, e.g. 16 for 4 sectors per page, and m_blockUsed one flag per
    // block of the disk.
    m_pagesPerBlock = m_diskInfo->getPagesPerBlock();
    m_sectorsPerPage = m_diskInfo->getSectorsPerPage();
    m_sectorsPerBlock = m_sectorsPerPage * m_pagesPerBlock;
    m_diskBlockTotal = m_diskInfo->getTotalBlocks();
    m_blockLists.assign(static_cast<size_t>(m_sectorsPerPage) * m_sectorsPerPage, {});
    m_blockUsed.assign(static_cast<size_t>(m_diskBlockTotal), 0);
    return 0;
}

void LowLevelFormatStep::addSectorBitMap(Sptr<SectorBitmap> bitmap)
{
    TESSOR_ASSERT(bitmap);
    m_sectorBitmap = bitmap;
    const std::list<_BLOCK_NODE>* source = bitmap->getList();
    TESSOR_ASSERT(source != nullptr);
    // Copies the first s*s lists of the bitmap's array, so the bitmap must hold at least that
    // many.
    for (size_t i = 0; i < m_blockLists.size(); ++i) {
        m_blockLists[i] = source[i];
    }
}

int LowLevelFormatStep::GetOptimizePage(const std::list<_BLOCK_NODE>* list, int& pages, int& total) const
{
    TESSOR_ASSERT(list != nullptr && m_pagesPerBlock <= kMaxGroupedPagesPerBlock);
    const int nodes = static_cast<int>(list->size());
    // An empty list returns 0 and leaves `pages` and `total` untouched.
    if (nodes < 1) {
        return 0;
    }
    std::array<int, kMaxGroupedPagesPerBlock + 1> carrying{};
    // Nodes are counted by page count; nodes with a count outside 1 to kMaxGroupedPagesPerBlock
    // stay in atLeast for every p.
    for (const _BLOCK_NODE& node : *list) {
        if (node.pageCount >= 1 && node.pageCount <= kMaxGroupedPagesPerBlock) {
            ++carrying[static_cast<size_t>(node.pageCount)];
        }
    }
    int bestPages = 1;
    int bestTotal = nodes;
    int atLeast = nodes;
    // atLeast becomes the nodes with at least p pages, and p * atLeast the pages a set of p pages
    // per block yields; ties go to the larger p. Example, 4 pages per block, counts 4, 4, 3, 1:
    // p=1 gives 4, p=2 3*2=6, p=3 3*3=9, p=4 2*4=8, so pages 3 and total 9.
    for (int p = 2; p <= m_pagesPerBlock && atLeast >= 1; ++p) {
        atLeast -= carrying[static_cast<size_t>(p - 1)];
        if (p * atLeast >= bestTotal) {
            bestPages = p;
            bestTotal = p * atLeast;
        }
    }
    pages = bestPages;
    total = bestTotal;
    return bestPages;
}

Sptr<BlockSet> LowLevelFormatStep::getMaxBlockSet(BlockLists& lists)
{
    UsbDevice* device = getDevice();
    TESSOR_ASSERT(device != nullptr);
    Sptr<BlockSet> set(new BlockSet(device, "Blockset"));
    const int s = m_sectorsPerPage;
    std::vector<int> pageCounts(static_cast<size_t>(s) * s, 0);
    std::vector<int> sectorTotals(static_cast<size_t>(s) * s, 0);
    int best = 0;
    // Only cells with r + c < s are tried: a run of c+1 sectors from sector r that stays inside
    // the page.
    for (int r = 0; r < s; ++r) {
        for (int c = 0; c < s - r; ++c) {
            const size_t at = static_cast<size_t>(r) * s + c;
            GetOptimizePage(&cell(lists, r, c), pageCounts[at], sectorTotals[at]);
            // Block-pages times sectors in the run: 9 block-pages of a 2-sector run give 18. Only
            // a strictly greater total wins, so the first cell found keeps a tie.
            sectorTotals[at] *= c + 1;
            if (sectorTotals[at] > best) {
                set->setStartSector(r);
                set->setSectorCount(c + 1);
                set->setPagesCountEveryBlock(pageCounts[at]);
                best = sectorTotals[at];
            }
        }
    }
    // No cell yields a sector, e.g. when every block is already taken.
    if (best == 0) {
        CPLOG(4, "All Block is add to set, no block belong to this BLOCKSET!");
        return {};
    }
    const std::list<_BLOCK_NODE>& chosen = cell(lists, set->getStartSector(), set->getSectorCount() - 1);
    if (chosen.empty()) {
        CPLOG(3, "NO block belong to  this BLOCKSET!,maybe the Blocklist setup error!");
        return {};
    }
    int k = 0;
    for (const _BLOCK_NODE& node : chosen) {
        // Only blocks with at least the chosen pages per block join, numbered from 0 in list
        // order, and each is marked used for deleteBlocksFromList.
        if (static_cast<unsigned>(node.pageCount) >= static_cast<unsigned>(set->getPagesCountEveryBlock())) {
            set->addBlock(k++, node.blockNo);
            m_blockUsed[static_cast<size_t>(node.blockNo)] = 1;
        }
    }
    logTables(pageCounts, sectorTotals);
    CPLOG(7, " max Blockset startsec=%d ,lenth = %d ,page = %d ,totalBlock=%d,index = %d", set->getStartSector(),
          set->getSectorCount(), set->getPagesCountEveryBlock(), set->getBlocksCount(), k);
    return set;
}

void LowLevelFormatStep::logTables(const std::vector<int>& pages, const std::vector<int>& sectors) const
{
    const int s = m_sectorsPerPage;
    // Only 4 or 8 sectors per page are logged, as s rows of s values; cells with r + c >= s show
    // 0.
    if (s != 4 && s != 8) {
        return;
    }
    for (const auto& [title, table] : {std::pair{"OptimizedPageCount", &pages}, {"OptimizedSectorCount", &sectors}}) {
        CPLOG(7, "%s", title);
        for (int r = 0; r < s; ++r) {
            const int* row = table->data() + static_cast<size_t>(r) * s;
            if (s == 4) {
                CPLOG(7, "%d,%d,%d,%d", row[0], row[1], row[2], row[3]);
            } else {
                CPLOG(7, "%d,%d,%d,%d,%d,%d,%d,%d", row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7]);
            }
        }
    }
}

void LowLevelFormatStep::deleteBlocksFromList(BlockLists& lists) const
{
    for (int r = 0; r < m_sectorsPerPage; ++r) {
        for (int c = 0; c < m_sectorsPerPage - r; ++c) {
            // Removes each block marked used from every cell getMaxBlockSet tries, so a block is
            // not picked again.
            cell(lists, r, c).remove_if(
                [this](const _BLOCK_NODE& node) { return m_blockUsed[static_cast<size_t>(node.blockNo)] != 0; });
        }
    }
}

void LowLevelFormatStep::logSet(const char* builder, int number, const Sptr<BlockSet>& set) const
{
    CPLOG(7, " %s Blockset NO %d ,startsec=%d ,lenth = %d ,page = %d ,totalBlock=%d", builder, number,
          set->getStartSector(), set->getSectorCount(), set->getPagesCountEveryBlock(), set->getBlocksCount());
}

Sptr<SetList> LowLevelFormatStep::setupNormalSetList(int maxSets)
{
    UsbDevice* device = getDevice();
    TESSOR_ASSERT(device != nullptr && m_sectorBitmap);
    Sptr<SetList> list(new SetList(device, "SetList"));
    const int totalPlanes = totalPlanesOf(device);
    Sptr<PageBitmap> pages;
    bool placed = false;
    // One plane: a fresh page bitmap is built here. Several planes: the device's page bitmap is
    // used and the system area counts as already placed, so no factory is touched.
    if (totalPlanes <= 1) {
        pages = Sptr<PageBitmap>(new PageBitmap(device));
        device->setPageBitmap(pages);
    } else {
        // Several planes: the page bitmap and the system area come first.
        pages = device->getPageBitmap();
        if (!pages) {
            CPLOG(3, "No page bitmap on the device for a set list of %d planes", totalPlanes);
            m_refusal = "no page bitmap was laid out for the flash's " + std::to_string(totalPlanes) + " planes";
            return {};
        }
        placed = true;
    }
    int largest = 0;
    for (int i = 0; i < maxSets; ++i) {
        Sptr<BlockSet> set = getMaxBlockSet(m_blockLists);
        if (!set) {
            break;
        }
        largest = std::max(largest, set->getBlocksCount());
        deleteBlocksFromList(m_blockLists);
        (void)pages->addBlockSet(set, *m_sectorBitmap);  // the set's pages are marked whatever it reports
        CPLOG(7, "planeCount = %d,getPagesCountEveryBlock= %d", totalPlanes, set->getPagesCountEveryBlock());
        // The page bitmap was given the per-plane pages per block; only now is the count scaled,
        // e.g. 3 pages on 2 planes become 6.
        set->setPagesCountEveryBlock(set->getPagesCountEveryBlock() * totalPlanes);
        // A set under 40 blocks, or under 60 after the first, is dropped, but its blocks stay
        // removed from the lists and marked in the page bitmap.
        if (set->getBlocksCount() < kMinFirstSetBlocks || (i >= 1 && set->getBlocksCount() < kMinLaterSetBlocks)) {
            continue;
        }
        // The system area goes in the first kept set that takes it; a set that refuses it is still
        // kept, and the next kept set is tried.
        if (!placed && totalPlanes <= 1) {
            CPLOG(7, "Allocate Space");
            Sptr<AddressFactory> factory = addressFactoryOf(device);
            if (placeSystemArea(factory, set)) {
                placed = true;
                device->setAddress(factory);
            }
        }
        list->addData(set);
        logSet("setupNormal", i + 1, set);
    }
    if (!placed && m_refusal.empty()) {
        m_refusal = "the good blocks make no block set of the " + std::to_string(kMinFirstSetBlocks) +
                    " blocks the system area's set needs: the largest holds " + std::to_string(largest);
    }
    // Without a placed system area the list is discarded; the refusal names the largest set found,
    // counting dropped ones, e.g. "the largest holds 35".
    return placed ? list : Sptr<SetList>();
}

bool LowLevelFormatStep::placeSystemArea(const Sptr<AddressFactory>& factory, const Sptr<BlockSet>& set)
{
    // A failure keeps the factory's own refusal when it gives one, so noSetList reports it instead
    // of the generic reason.
    if (factory->allocateUDiskAddresses(set)) {
        return true;
    }
    if (!factory->getRefusal().empty()) {
        m_refusal = factory->getRefusal();
    }
    return false;
}

DeviceResult LowLevelFormatStep::setupSetList(int maxSets)
{
    UsbDevice* device = getDevice();
    TESSOR_ASSERT(device != nullptr && device->getSectorBitmap());
    // Cleared first, so a failed build leaves no earlier list.
    m_setList = {};
    // GetOptimizePage counts page numbers in an array of kMaxGroupedPagesPerBlock + 1 slots, so
    // larger blocks cannot be grouped.
    if (m_pagesPerBlock > kMaxGroupedPagesPerBlock) {
        CPLOG(3, "Blocks of %d pages cannot be grouped into block sets", m_pagesPerBlock);
        return DeviceResult::failure(DeviceCode::TOO_MANY_BAD_BLOCKS,
                                     "blocks of " + std::to_string(m_pagesPerBlock) +
                                         " pages cannot be grouped into block sets, whose blocks have at most " +
                                         std::to_string(kMaxGroupedPagesPerBlock));
    }
    if (device->getConfigInfo() && device->getConfigInfo()->checkBlockMode()) {
        return setupBlockModeSetList();
    }
    addSectorBitMap(device->getSectorBitmap());
    m_setList = setupNormalSetList(maxSets);
    if (!m_setList) {
        CPLOG(3, "SetList build failed");
        return noSetList("the good blocks hold no block set for the system area");
    }
    return DeviceResult::success();
}

DeviceResult LowLevelFormatStep::noSetList(const std::string& why)
{
    // A refusal recorded by an earlier step wins over the caller's text.
    return DeviceResult::failure(DeviceCode::TOO_MANY_BAD_BLOCKS, m_refusal.empty() ? why : m_refusal);
}

DeviceResult LowLevelFormatStep::setupBlockModeSetList()
{
    UsbDevice* device = getDevice();
    CPLOG(7, "Current status is Block Mode and setup Blockset!");
    m_sectorBitmap = device->getSectorBitmap();
    Sptr<BlockBitmap> blocks = m_sectorBitmap->getBlockBitmap();
    TESSOR_ASSERT(blocks);
    Sptr<SetList> list(new SetList(device, "SetList"));
    Sptr<BlockSet> all(new BlockSet(device, "Blockset"));
    Sptr<BlockSet> folded(new BlockSet(device, "Blockset"));
    // All blocks of the block bitmap go into one set first; the system area is placed in it before
    // the blocks are folded across planes.
    blocks->addIntoBlockSet(all);

    Sptr<schema::PlaneInfo> plane = device->getCurrentPlaneInfo();
    const int planesPerChip = plane ? plane->getPlanePerChip() : 1;
    // Groups are chips times interleaves: 2 chips, 2 interleaves and 2 planes per chip give 4
    // groups and 8 planes in all.
    const int groups = plane ? plane->getChipCounts() * plane->getInterleavePerChip() : 1;
    const int totalPlanes = groups * planesPerChip;
    Sptr<PageBitmap> pages(new PageBitmap(device));
    device->setPageBitmap(pages);
    pages->updatePageBitmapFromBlockSet(all, 1);

    Sptr<AddressFactory> factory = addressFactoryOf(device);
    if (!placeSystemArea(factory, all)) {
        CPLOG(3, "SetList build failed");
        return noSetList("the " + std::to_string(all->getBlocksCount()) + " good blocks hold no system area");
    }
    if (!blocks->addIntoBlockSetInMultiPlaneMode(folded, planesPerChip, groups).ok()) {
        CPLOG(3, "SetList build failed");
        return DeviceResult::failure(DeviceCode::TOO_MANY_BAD_BLOCKS, "the blocks do not divide into the " +
                                                                          std::to_string(totalPlanes) +
                                                                          " planes of block mode");
    }
    // The index map would empty a set this small (the photo-frame areas may
    // have taken its blocks): the device keeps no data block, as a set too
    // small for the normal layout is dropped.
    if (folded->getBlocksCount() < IndexTableSet::MIN_BLOCKS) {
        CPLOG(3, "SetList build failed: %d multi-plane blocks cannot hold the index tables of a block set",
              folded->getBlocksCount());
        return DeviceResult::failure(
            DeviceCode::TOO_MANY_BAD_BLOCKS,
            "only " + std::to_string(folded->getBlocksCount()) + " multi-plane blocks (" +
                std::to_string(totalPlanes) + " blocks across the flash's planes, all of them free) are left " +
                "for data, fewer than the " + std::to_string(IndexTableSet::MIN_BLOCKS) + " a block set needs");
    }
    // The page bitmap is updated again from the folded set, counted over all planes.
    pages->updatePageBitmapFromBlockSet(folded, totalPlanes);
    // Only with one plane do the page bitmap's own blocks in each system-area copy count as
    // usable.
    if (totalPlanes == 1) {
        releasePageBitmapBlocks(device, *pages);
    }
    list->addData(folded);
    // The factory is attached and the list kept only after every check has passed.
    device->setAddress(factory);
    m_setList = list;
    return DeviceResult::success();
}

bool LowLevelFormatStep::isSatisfy(int page)
{
    TESSOR_ASSERT(m_sectorBitmap && getDevice() != nullptr);
    // Set bits mark unusable sectors and `all` has one bit per sector, e.g. 0xF for 4 sectors, so
    // three bad sectors out of four still pass while four fail.
    const unsigned all = (1u << m_sectorsPerPage) - 1u;
    const unsigned bad =
        BitRange::readWord(m_sectorBitmap->getBitmap(), int64_t(page) * m_sectorsPerPage, m_sectorsPerPage) & all;
    // A page may hold the table when some sector of it is good.
    return AddressFactory::cfgTable8StepCheck(page) && bad != all;
}

Sptr<BlockSet> LowLevelFormatStep::setupSpecialBlockSet(int& page)
{
    CPLOG(7, "setup SpecialBlkSet");
    const int s = m_sectorsPerPage;
    BlockLists gathered(m_blockLists.size());
    // Nodes of each list copied so far: a list is in block order and the
    // bound only grows, so each block is copied once.
    std::vector<std::list<_BLOCK_NODE>::const_iterator> copied;
    for (const std::list<_BLOCK_NODE>& list : m_blockLists) {
        copied.push_back(list.begin());
    }
    Sptr<BlockSet> result;
    const int64_t pages = int64_t(m_diskBlockTotal) * m_pagesPerBlock;
    // Scans from `page`, which the caller sees advanced. Each satisfying page widens the gathered
    // lists and recomputes the set; the last set computed is returned, and a null one ends the
    // scan at once.
    for (; page < kSpecialPageLimit && page < pages; ++page) {
        if (!isSatisfy(page)) {
            continue;
        }
        std::vector<char> marked(m_blockLists.size(), 0);
        const int64_t first = int64_t(page) * s;
        for (int start = 0; start < s;) {
            if (BitRange::test(m_sectorBitmap->getBitmap(), first + start)) {
                ++start;
                continue;
            }
            int run = 1;
            while (start + run < s && !BitRange::test(m_sectorBitmap->getBitmap(), first + start + run)) {
                ++run;
            }
            // A run of good sectors at `start` marks the cell of length 1 and those of lengths 2
            // to run-1. Example, 4 sectors with sector 3 bad: a run of 3 from 0 marks cells 0 and
            // 1.
            marked[static_cast<size_t>(start) * s] = 1;
            for (int j = 1; j <= run - 2; ++j) {
                marked[static_cast<size_t>(start) * s + j] = 1;
            }
            start += run;
        }
        // Blocks below the one holding page+256 are gathered: page 0 with 64 pages per block takes
        // blocks 0 to 3.
        const int blockLimit = (page + 256) / m_pagesPerBlock;
        for (size_t at = 0; at < marked.size(); ++at) {
            if (marked[at] == 0) {
                continue;
            }
            for (auto& it = copied[at]; it != m_blockLists[at].end() && it->blockNo < blockLimit; ++it) {
                gathered[at].push_back(*it);
            }
        }
        // Each call marks its chosen blocks in m_blockUsed, not only those of the set finally
        // returned.
        result = getMaxBlockSet(gathered);
        if (!result) {
            return result;
        }
    }
    return result;
}

Sptr<SetList> LowLevelFormatStep::setupSpecialSetList(int maxSets)
{
    UsbDevice* device = getDevice();
    TESSOR_ASSERT(device != nullptr);
    // The lists are copied from the sector bitmap only when no earlier build did.
    if (!m_sectorBitmap) {
        addSectorBitMap(device->getSectorBitmap());
    }
    Sptr<SetList> list(new SetList(device, "SetList"));
    const int64_t pages = int64_t(m_diskBlockTotal) * m_pagesPerBlock;
    bool placed = false;
    for (int page = 0; page < pages;) {
        Sptr<BlockSet> set = setupSpecialBlockSet(page);
        if (!set) {
            return {};
        }
        // Each attempt gives the device a fresh page bitmap and fills it from the candidate set
        // before the system area is placed.
        Sptr<PageBitmap> bitmap(new PageBitmap(device));
        device->setPageBitmap(bitmap);
        Sptr<AddressFactory> factory = addressFactoryOf(device);
        CPLOG(7, "Allocate Space");
        (void)bitmap->addBlockSet(set, *m_sectorBitmap);  // the set's pages are marked whatever it reports
        (void)bitmap->storeInBlockSet(set);  // allocateUDiskAddresses checks the same store
        if (placeSystemArea(factory, set)) {
            device->setAddress(factory);
            list->addData(set);
            logSet("setupSpecialSetList", 1, set);
            placed = true;
            break;
        }
        // `page` already stands where the scan stopped; after one more step the search ends at
        // kSpecialPageLimit.
        if (++page >= kSpecialPageLimit) {
            break;
        }
    }
    if (!placed) {
        return {};
    }
    // Further sets come from m_blockLists. Each set's blocks are removed once it is taken, and
    // only sets of 29 blocks or more are marked in the page bitmap and kept.
    for (int i = 1; i < maxSets; ++i) {
        Sptr<BlockSet> set = getMaxBlockSet(m_blockLists);
        if (!set) {
            break;
        }
        deleteBlocksFromList(m_blockLists);
        if (set->getBlocksCount() >= kMinSpecialLaterSetBlocks) {
            // The set's pages are marked whatever it reports.
            (void)device->getPageBitmap()->addBlockSet(set, *m_sectorBitmap);
            list->addData(set);
            logSet("setupSpecialSetList", i + 1, set);
        }
    }
    return list;
}

}  // namespace Tessor::usb
