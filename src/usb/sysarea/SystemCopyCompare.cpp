/*
 * Checks one copy of the system area, as SystemCopyRead gathered it, in three ways: against its
 * own places (ownPlaces), against the copy the device booted (againstBooted), and against the
 * sectors a run just wrote (againstWritten). Each check stops at the first mismatch and returns it
 * as one line, or an empty string when there is none. tableAt rebuilds the table a copy should
 * hold from another copy's table and code-control record, laid out at this copy's places.
 * recordPlace and placeInTable turn a byte offset into the record of the table layout that holds
 * it. The copy's places must already be completed by its read, since the page-bitmap and code-page
 * checks use them.
 */
#include "usb/sysarea/SystemCopyCompare.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Sector.h"
#include "schema/device/Mp3Config.h"
#include "usb/cfg/BuildInfoSector.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cfg/DescriptorBlocks.h"
#include "usb/cfg/ExternalCodeIndex.h"
#include "usb/cfg/FlashCtrlLayout.h"
#include "usb/cfg/LunTableLayout.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/cmd/PageBitmap.h"

namespace Tessor::usb {

namespace {

using Bytes = SystemCopyRead::Bytes;

// The first offset from which two byte strings differ; none when equal.
std::optional<size_t> firstDifference(const Bytes& a, const Bytes& b, size_t from = 0, size_t to = SIZE_MAX)
{
    // Compares only up to the shorter string and `to`. Example: a is 10 bytes and b is 12, with
    // equal first 10 bytes; the loop finds nothing and the length check returns 10.
    const size_t end = std::min({a.size(), b.size(), to});
    for (size_t i = from; i < end; ++i) {
        if (a[i] != b[i]) {
            return i;
        }
    }
    // A length difference counts only when the shorter string ends before `to`; bytes past `to`
    // are outside the range being compared.
    if (a.size() != b.size() && std::min(a.size(), b.size()) < to) {
        return std::min(a.size(), b.size());
    }
    return std::nullopt;
}

}  // namespace

SystemCopyCompare::SystemCopyCompare(CfgVariant variant, int pagesPerBlock)
    : m_variant(variant), m_layout(CfgTableLayout::of(variant)), m_pagesPerBlock(pagesPerBlock)
{
}

Bytes SystemCopyCompare::tableAt(const SystemCopyRead& copy, const SystemCopyRead& source) const
{
    // The source's records are laid out at the copy's places, then cut to one sector so that the
    // image lines up byte for byte with the read sector.
    Bytes table = CfgTable::placedImage(m_variant, source.table(), source.code(), *copy.places(), m_pagesPerBlock);
    table.resize(SECTOR_BYTES);
    // Both sealed, the checksums differ only where another byte does, which names the field.
    const auto checksum = copy.table().begin() + CfgTable::kChecksumOffset;
    std::copy(checksum, checksum + 4, table.begin() + CfgTable::kChecksumOffset);
    return table;
}

std::optional<std::string> SystemCopyCompare::recordPlace(size_t at) const
{
    struct Record {
        int offset;
        int length;
        const char* name;
    };
    // A record whose offset is negative does not exist in this variant and is skipped below. The
    // MP3 record has length 0 when absent. When records overlap, the first in this list names the
    // byte.
    const Record records[] = {
        {0, 8, "signature"},
        {CfgTable::kChecksumOffset, 4, "checksum"},
        {m_layout.flashInfo, FlashCtrlLayout::length(m_variant), "flash record"},
        {m_layout.udisk, LunTableLayout::length(m_variant), "unit record"},
        {m_layout.codeCtrl, CodeCtrlLayout::length(m_variant), "code-control record"},
        {m_layout.descriptors,
         int(m_layout.descriptorBlock == CfgTableLayout::TBL_INFO ? sizeof(_CFG_TBL_INFO) : sizeof(CFG_INFO_V31)),
         "descriptors"},
        {m_layout.mp3, m_layout.mp3 < 0 ? 0 : schema::Mp3Config::RECORD_SIZE, "MP3 record"},
        {m_layout.pageOffset4Build, 1, "build-information page offset"},
    };
    for (const Record& r : records) {
        // Example: at = 3 falls in the signature (offset 0, length 8) and gives "byte 3 of its
        // signature".
        if (r.offset >= 0 && int(at) >= r.offset && int(at) < r.offset + r.length) {
            return "byte " + std::to_string(int(at) - r.offset) + " of its " + r.name;
        }
    }
    return std::nullopt;
}

std::string SystemCopyCompare::placeInTable(size_t at) const
{
    // Any offset outside every record still gets a readable place, so callers never receive an
    // empty answer.
    return recordPlace(at).value_or("byte " + std::to_string(at) + " of its table, which no record uses");
}

std::string SystemCopyCompare::ownPlaces(const SystemCopyRead& copy) const
{
    // Each piece stands on a page of its own: a field naming another
    // piece's page would have a run write one over the other.
    std::set<std::string> taken;
    // Two pieces with the same page name share a page, and writing one would overwrite the other.
    for (const AllocatAddress::Address& page : copy.places()->allPages()) {
        if (!taken.insert(AllocatAddress::nameOf(*page)).second) {
            return copy.name() + " names " + AllocatAddress::nameOf(*page) + " for two of its pieces";
        }
    }
    if (const AllocatAddress::Address page = copy.places()->strayFromRun()) {
        return copy.name() + " names " + AllocatAddress::nameOf(*page) +
               " for a piece that does not lie between its table and its build information";
    }
    Bytes table = copy.table();
    table.resize(SECTOR_BYTES);
    // The copy is laid out at its own places from its own records, so any byte that differs is a
    // place field that names somewhere other than where the copy lies.
    if (const std::optional<size_t> at = firstDifference(table, tableAt(copy, copy))) {
        return copy.name() + " names another place than where it lies in " + placeInTable(*at);
    }
    // The factory leaves them zero, and no other copy need repeat them.
    for (size_t at = 0; at < table.size(); ++at) {
        if (table[at] != 0 && !recordPlace(at)) {
            return copy.name() + " holds data in " + placeInTable(at);
        }
    }
    // The page bitmap is empty when the table keeps none or when its read failed; in either case
    // there is nothing for the flag table to repeat.
    if (!copy.pageBitmap().empty()) {
        // Its flag table repeats the page bitmap's bits of the blocks that hold it.
        const std::optional<Bytes> flag =
            FlagPageBitmap::imageOf(PageBitmap(m_pagesPerBlock, copy.pageBitmap()), copy.places()->pageBitmapBlocks());
        if (!flag) {
            return "the flag table of " + copy.name() + " cannot repeat the bits of its page bitmap's blocks";
        }
        if (const std::optional<size_t> at = firstDifference(copy.flagTable(), *flag)) {
            return "the flag table of " + copy.name() + " does not repeat its page bitmap's bits of its blocks at byte " +
                   std::to_string(*at);
        }
    }
    if (!copy.codeIndex().empty()) {
        ExternalCodeIndex index;
        // The index is rebuilt from the copy's table address and its code pages. It is compared
        // over all SIZE bytes, so any extra entry or leftover byte is a mismatch.
        if (!index.update(m_pagesPerBlock, *copy.places()->getCfgTableAddress(), *copy.places()->getExternalCodeAddress())
                 .ok() ||
            firstDifference(copy.codeIndex(), Bytes(index.data(), index.data() + ExternalCodeIndex::SIZE))) {
            return "the external-code index of " + copy.name() + " holds more than the code pages it lists";
        }
    }
    return "";
}

std::string SystemCopyCompare::againstBooted(const SystemCopyRead& copy, const SystemCopyRead& booted) const
{
    const std::string differs = copy.name() + " differs from " + booted.name() + ", which the device booted, in ";
    Bytes table = copy.table();
    table.resize(SECTOR_BYTES);
    // The booted copy's records are laid out at this copy's places, so place fields cannot cause a
    // mismatch and only a shared field can.
    if (const std::optional<size_t> at = firstDifference(table, tableAt(copy, booted))) {
        return differs + placeInTable(*at);
    }
    // Each copy was written at its own time.
    constexpr size_t timeFrom = offsetof(BuildInfoSector, buildTime);
    constexpr size_t timeTo = timeFrom + sizeof(BuildInfoSector::buildTime);
    // The build information is compared in two ranges, skipping buildTime: bytes [0, timeFrom) and
    // then from timeTo to the end. A difference before the time is reported ahead of one after it.
    const std::optional<size_t> build = firstDifference(copy.build(), booted.build(), 0, timeFrom);
    const std::optional<size_t> later = firstDifference(copy.build(), booted.build(), timeTo);
    if (build || later) {
        return differs + "byte " + std::to_string(build ? *build : *later) + " of its build information";
    }
    const struct {
        const Bytes& mine;
        const Bytes& theirs;
        const char* name;
    } pieces[] = {
        {copy.codeBytes(), booted.codeBytes(), "code"},
        {copy.dpfBytes(), booted.dpfBytes(), "photo-frame code"},
        {copy.pageBitmap(), booted.pageBitmap(), "page bitmap"},
    };
    // The pieces are compared in the listed order, so a code mismatch hides any later one in the
    // photo-frame code or the page bitmap.
    for (const auto& piece : pieces) {
        if (const std::optional<size_t> at = firstDifference(piece.mine, piece.theirs)) {
            return differs + "byte " + std::to_string(*at) + " of its " + piece.name;
        }
    }
    return "";
}

std::string SystemCopyCompare::againstWritten(const SystemCopyRead& copy, const Bytes& table, const Bytes& build) const
{
    Bytes read = copy.table();
    read.resize(SECTOR_BYTES);
    Bytes wrote = table;
    wrote.resize(SECTOR_BYTES);
    // Both sealed, the checksums differ only where another byte does, which names the field.
    std::copy_n(read.begin() + CfgTable::kChecksumOffset, 4, wrote.begin() + CfgTable::kChecksumOffset);
    if (const std::optional<size_t> at = firstDifference(read, wrote)) {
        return placeInTable(*at);
    }
    // Compared in full, including the time, because the run wrote exactly this sector.
    if (const std::optional<size_t> at = firstDifference(copy.build(), build)) {
        return "byte " + std::to_string(*at) + " of its build information";
    }
    return "";
}

}  // namespace Tessor::usb
