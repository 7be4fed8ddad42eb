// Media faults of a simulated device: hard and weak sectors, page and block
// rules, and the disturb effects that depend on what else was programmed.
#include "core/Sector.h"
#include "platform/taval/FaultRuleText.h"
#include "platform/taval/FaultRules.h"

namespace Tessor::taval {

namespace {

// Salts apart from those in FaultRules.cpp: one decides which sectors are weak, the other whether
// a weak sector fails a given reading.
constexpr uint64_t kSaltWeak = 5;
constexpr uint64_t kSaltWeakDraw = 6;

// With "all" the list is left as it is; otherwise the value is parsed as a block list.
bool parseScope(const std::string& value, int64_t blocks, std::set<int64_t>* list, bool* all, std::string* why) {
    *all = value == "all";
    return *all || parseRuleList(value, blocks, list, why);
}

// C pages of a triple-level-cell block: the pages the B-and-C pattern marks
// beyond the B pattern, for blocks of 128 pages (94 real) and of 256.
bool isCPage(int64_t pageInBlock, int pagesPerBlock) {
    if (pagesPerBlock == 128) {
        // With 128 pages the C pages are 6, 9, ..., 93; with any other count they are 4, 7, ...,
        // 190.
        return pageInBlock >= 6 && pageInBlock < 94 && (pageInBlock - 6) % 3 == 0;
    }
    return pageInBlock >= 4 && pageInBlock < 192 && (pageInBlock - 4) % 3 == 0;
}

bool anyProgrammed(const PageStates& pages, int64_t firstPage, int count) {
    for (int64_t p = firstPage; p < firstPage + count; ++p) {
        // Returns true at the first page programmed since its block's erase.
        if (pages.programmedSinceErase(p)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int FaultRules::parseMediaRule(const std::string& name, const std::string& value, const Geometry& g,
                               std::string* why) {
    MediaRules& m = m_media;
    const int64_t blocks = g.totalBlocks();
    const int64_t spb = g.sectorsPerBlock();
    int64_t n = 0;
    bool ok = true;
    std::vector<std::pair<int64_t, int64_t>> pairs;
    if (name == "BadSectors") {
        ok = parseRuleList(value, g.totalSectors(), &m.badSectors, why);
    } else if (name == "MostlyBadBlocks") {
        // A mostly bad block gives how many of its last sectors fail, from 1 up to every sector of
        // the block.
        ok = parseRulePairs(value, blocks, 1, spb, &pairs, why);
        for (const auto& [block, count] : pairs) {
            m.mostlyBadBlocks[block] = count;
        }
    } else if (name == "FirstPageBadBlocks") {
        ok = parseRuleList(value, blocks, &m.firstPageBadBlocks, why);
    } else if (name == "WeakSectors") {
        ok = parseRuleList(value, g.totalSectors(), &m.weakSectors, why);
    } else if (name == "WeakSectorFraction") {
        ok = parseRuleFraction(value, &m.weakSectorFraction, why);
    } else if (name == "WeakProbability") {
        ok = parseRuleFraction(value, &m.weakProbability, why);
    } else if (name == "WeakWrongBytes") {
        ok = parseRuleCount(value, 1, SECTOR_BYTES, &n, why);
        m.weakWrongBytes = int(n);
    } else if (name == "WeakSectorsPerPage") {
        ok = parseRuleCount(value, 1, g.sectorsPerPage, &n, why);
        m.weakSectorsPerPage = int(n);
    } else if (name == "WeakBlockPages") {
        ok = parseRuleList(value, g.pagesPerBlock, &m.weakBlockPages, why);
    } else if (name == "UpperHalfWeak") {
        ok = parseScope(value, blocks, &m.upperHalfWeak.blocks, &m.upperHalfWeak.all, why);
    } else if (name == "CPagesWeak") {
        ok = parseScope(value, blocks, &m.cPagesWeak.blocks, &m.cPagesWeak.all, why);
        // C pages are defined only for blocks of 128 or more pages with a real page count.
        if (ok && (g.realPagesPerBlock == 0 || g.pagesPerBlock < 128)) {
            *why = "C pages need a triple-level-cell geometry (RealPagesPerBlock 94 or 192)";
            ok = false;
        }
    } else if (name == "AdjacentBlockDisturb") {
        ok = parseScope(value, blocks, &m.adjacentDisturb.blocks, &m.adjacentDisturb.all, why);
    } else if (name == "PairedPages") {
        // Both pages are numbers inside a block, and the pair applies to every block.
        ok = parseRulePairs(value, g.pagesPerBlock, 0, g.pagesPerBlock - 1, &pairs, why);
        for (const auto& [weak, disturbing] : pairs) {
            m.pairedPages.emplace(weak, disturbing);
        }
    } else if (name == "MinCycle") {
        ok = parseRuleCount(value, 0, 0xFF, &n, why);
        m.minCycle = int(n);
    } else if (name == "VendorFailAfter") {
        ok = parseRuleCount(value, 0, 1LL << 40, &m.vendorFailAfter, why);
    } else if (name == "VendorFailAttempts") {
        ok = parseRuleCount(value, 0, 1000, &n, why);
        m.vendorFailAttempts = int(n);
    } else if (name == "CancelAfter") {
        ok = parseRuleCount(value, 0, 1LL << 40, &m.cancelAfter, why);
    } else if (name == "CancelCode") {
        ok = parseRuleCount(value, 0x8000, 0xFFFF, &n, why);
        // CancelCode must be one of the two operator codes.
        if (ok && n != CANCEL_CODE && n != EJECT_CODE) {
            *why = "the operator stops a run with 0x8029 (cancel) or 0x8027 (eject)";
            ok = false;
        }
        m.cancelCode = int(n);
    } else {
        // An unknown name returns here before any member changes.
        return 0;
    }
    // any is recomputed after every rule from all the bad-sector and weak rules so far. MinCycle
    // and the vendor and cancel settings do not set it.
    m.any = !m.badSectors.empty() || !m.mostlyBadBlocks.empty() || !m.firstPageBadBlocks.empty() ||
            !m.weakSectors.empty() || m.weakSectorFraction > 0 || !m.weakBlockPages.empty() ||
            !m.upperHalfWeak.empty() || !m.cPagesWeak.empty() || !m.adjacentDisturb.empty() ||
            !m.pairedPages.empty();
    return ok ? 1 : -1;
}

bool FaultRules::isWeak(int64_t sector, const Geometry& g, const PageStates& pages) const {
    const MediaRules& m = m_media;
    // Listed or drawn sectors are weak wherever they sit in their page.
    if (m.weakSectors.count(sector) != 0 ||
        (m.weakSectorFraction > 0 && draw(kSaltWeak, uint64_t(sector)) < m.weakSectorFraction)) {
        return true;
    }
    // Page rules reach only the first weakSectorsPerPage sectors of each page. With 4 sectors per
    // page and a setting of 1, only the page's sector 0 can be weak.
    if (sector % g.sectorsPerPage >= m.weakSectorsPerPage) {
        return false;
    }
    // With 4 sectors per page and 128 pages per block, sector 1028 is page 257, which is block 2
    // and page 1 inside it.
    const int64_t page = sector / g.sectorsPerPage;
    const int64_t block = page / g.pagesPerBlock;
    const int64_t inBlock = page % g.pagesPerBlock;
    // In a 128-page block the upper half starts at page 64.
    if (m.weakBlockPages.count(inBlock) != 0 || (m.upperHalfWeak.has(block) && inBlock >= g.pagesPerBlock / 2) ||
        (m.cPagesWeak.has(block) && isCPage(inBlock, g.pagesPerBlock))) {
        return true;
    }
    // An odd block suffers while its even neighbour holds programmed pages.
    if (block % 2 == 1 && m.adjacentDisturb.has(block) &&
        anyProgrammed(pages, (block - 1) * g.pagesPerBlock, g.pagesPerBlock)) {
        return true;
    }
    // Every disturbing page paired with this page number is checked in the same block, and one
    // programmed since erase is enough.
    const auto [first, last] = m.pairedPages.equal_range(inBlock);
    for (auto it = first; it != last; ++it) {
        if (pages.programmedSinceErase(block * g.pagesPerBlock + it->second)) {
            return true;
        }
    }
    return false;
}

int FaultRules::wrongBytes(int64_t sector, const Geometry& g, const PageStates& pages, uint64_t test) const {
    // hasMediaFaults also covers bad blocks, so every check is skipped only when no media or
    // bad-block rule exists.
    if (!hasMediaFaults()) {
        return 0;
    }
    const MediaRules& m = m_media;
    const int64_t spb = g.sectorsPerBlock();
    const int64_t block = sector / spb;
    const int64_t inBlock = sector % spb;
    const auto mostly = m.mostlyBadBlocks.find(block);
    // Hard faults fail the whole sector on every reading: a factory-bad block, a listed sector,
    // the first page of a first-page-bad block, or the last N sectors of a mostly bad block. With
    // N 10 in a 256-sector block, sectors 246 to 255 fail.
    if (isFactoryBad(block) || m.badSectors.count(sector) != 0 ||
        (inBlock < g.sectorsPerPage && m.firstPageBadBlocks.count(block) != 0) ||
        (mostly != m.mostlyBadBlocks.end() && inBlock >= spb - mostly->second)) {
        return SECTOR_BYTES;
    }
    // Without weak rules no sector can be weak.
    if (!m.any || !isWeak(sector, g, pages)) {
        return 0;
    }
    // With a probability set, the draw mixes the sector with the test number, so each reading of a
    // weak sector is decided anew. Without one, the page's program history decides, the same way
    // for every reading.
    const bool fires = m.weakProbability > 0
                           ? draw(kSaltWeakDraw, uint64_t(sector) * 0x100000001B3ULL ^ test) < m.weakProbability
                           : pages.oddLifetimeProgram(sector / g.sectorsPerPage);
    return fires ? m.weakWrongBytes : 0;
}

}  // namespace Tessor::taval
