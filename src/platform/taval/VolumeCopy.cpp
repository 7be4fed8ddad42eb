/*
 * Copies a CopySource tree into a FAT volume. readRoot must run first: it loads the existing root
 * directory into m_root, finds where its used entries end and collects their short names. write
 * then walks the folders from a stack that starts at the root. It takes each subfolder's clusters
 * before that subfolder's entry is made, and writes each file's data before the file's entry. Each
 * folder's entries are built in memory and written in one go, either to the folder's clusters or,
 * for the root, after the entries already there. The FATs are flushed last.
 */
#include "platform/taval/VolumeCopy.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "platform/taval/DirectoryRecords.h"
#include "platform/taval/FatLimits.h"
#include "platform/taval/FileTransfer.h"
#include "platform/taval/ShortNames.h"

namespace Tessor::taval {

namespace {

// A long-name entry holds 13 UTF-16 units, and 0x40 in its order byte marks the entry written
// first, which holds the name's last part.
constexpr size_t kLongNameUnits = 13;
constexpr uint8_t kLastLongName = 0x40;
// How much of a file one write takes at most.
constexpr uint64_t kRunBytes = 1 << 20;

// A FAT date and time of `modified` (nanoseconds since the epoch), local as
// a FAT driver keeps it, within the years FAT can tell.
void stamp(int64_t modified, Le16* date, Le16* time)
{
    // modified is in nanoseconds, so it is cut to whole seconds before localtime_r turns it into
    // local fields.
    const std::time_t seconds = std::time_t(modified / 1000000000);
    std::tm local{};
    // A failed conversion, or a year before tm_year 80, clamps to the lowest FAT stamp: day 1 of
    // month 0 at midnight. FAT counts its years from tm_year 80.
    if (::localtime_r(&seconds, &local) == nullptr || local.tm_year < 80) {
        local = std::tm{};
        local.tm_year = 80;
        local.tm_mday = 1;
    } else if (local.tm_year > 207) {
        // Past tm_year 207 the offset 207 - 80 = 127 would no longer fit the seven year bits. Such
        // times clamp to the last day of the last month at 23:59:58, the latest time that
        // two-second steps can show.
        local = std::tm{};
        local.tm_year = 207;
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 23;
        local.tm_min = 59;
        local.tm_sec = 58;
    }
    // The date packs the year offset from bit 9 up, the month 1 to 12 in bits 5 to 8 and the day
    // in bits 0 to 4. The time packs hours from bit 11 up, minutes in bits 5 to 10 and halved
    // seconds in bits 0 to 4, so odd seconds round down.
    date->set(uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday));
    time->set(uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2)));
}

// Each step rotates the sum right by one bit and adds the next of the 11 short-name bytes. Every
// long-name entry carries the result, which ties it to the short entry that follows.
uint8_t checksum(const char* shortName)
{
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) {
        sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + uint8_t(shortName[i]));
    }
    return sum;
}

template <class Record>
void append(std::vector<uint8_t>& entries, const Record& record)
{
    // The record's bytes are appended exactly as they lie in memory, so Record must be laid out as
    // its on-disk entry.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    entries.insert(entries.end(), bytes, bytes + sizeof record);
}

// The entries of one file or folder: its long name's entries, last part
// first, when it has one, then its short entry.
void appendEntry(std::vector<uint8_t>& entries, const std::string& name, const ShortNames::Entry& kept,
                 uint8_t attributes, uint32_t cluster, uint64_t size, int64_t modified)
{
    ShortEntry entry{};
    std::memcpy(entry.name, kept.bytes.data(), sizeof entry.name);
    if (kept.longName) {
        const std::u16string units = FatName::longName(name);
        // Example: a 20-unit name gives parts = 2. The loop first emits order 2 | 0x40 with units
        // 13 to 19, a 0 in the eighth slot and 0xFFFF in the other five, then order 1 with units 0
        // to 12. A 26-unit name fills both parts, so no 0 unit is written.
        const size_t parts = ceilDivide(units.size(), kLongNameUnits);
        for (size_t part = parts; part > 0; --part) {
            LongNameEntry longName{};
            longName.order = uint8_t(part | (part == parts ? kLastLongName : 0));
            longName.attributes = kLongNameAttribute;
            longName.checksum = checksum(entry.name);
            // The name ends with a 0 unit, and 0xFFFF fills the rest.
            Le16* slots[kLongNameUnits];
            // A long-name entry's three unit arrays lie apart, so pointers to them are gathered in
            // order into one 13-slot list. Together the arrays must hold exactly kLongNameUnits
            // units.
            size_t at = 0;
            for (Le16& unit : longName.first) {
                slots[at++] = &unit;
            }
            for (Le16& unit : longName.middle) {
                slots[at++] = &unit;
            }
            for (Le16& unit : longName.last) {
                slots[at++] = &unit;
            }
            for (size_t i = 0; i < kLongNameUnits; ++i) {
                const size_t u = (part - 1) * kLongNameUnits + i;
                slots[i]->set(u < units.size() ? uint16_t(units[u]) : u == units.size() ? 0 : 0xFFFF);
            }
            append(entries, longName);
        }
    }
    // Creation and access stamps copy the write stamp.
    entry.attributes = attributes;
    entry.caseFlags = kept.caseFlags;
    stamp(modified, &entry.writeDate, &entry.writeTime);
    entry.createDate = entry.writeDate;
    entry.createTime = entry.writeTime;
    entry.accessDate = entry.writeDate;
    // The first cluster is split into 16-bit halves. Cluster 0 is what an empty file gets, and
    // also a ".." that leads to the root.
    entry.clusterHigh.set(uint16_t(cluster >> 16));
    entry.clusterLow.set(uint16_t(cluster));
    entry.size.set(uint32_t(size));
    append(entries, entry);
}

// A folder's "." or "..", leading to `cluster`.
void appendDots(std::vector<uint8_t>& entries, const char* dots, uint32_t cluster, int64_t modified)
{
    // kept is value-initialised, so longName stays false and only a short entry is made, with the
    // name space-padded to the short-name width.
    ShortNames::Entry kept{};
    kept.bytes.fill(' ');
    std::memcpy(kept.bytes.data(), dots, std::strlen(dots));
    appendEntry(entries, dots, kept, kFolderAttribute, cluster, 0, modified);
}

bool isShortName(const uint8_t* entry)
{
    // Byte 11 is the attribute byte. Deleted entries, long-name entries and the volume label are
    // skipped, so only live names reach m_rootNames.
    return entry[0] != kDeletedEntry && entry[11] != kLongNameAttribute && (entry[11] & kVolumeLabelAttribute) == 0;
}

}  // namespace

bool VolumeCopy::readRoot(std::string* why)
{
    // why stays empty when a read fails, which tells a disk failure apart from a volume without a
    // root.
    why->clear();
    // A nonzero rootEntries means a fixed root area read straight from rootStart. Otherwise the
    // root is a cluster chain, read cluster by cluster into m_root in chain order.
    if (m_volume.rootEntries() != 0) {
        m_root.assign(size_t(m_volume.rootEntries()) * FatLimits::ENTRY_BYTES, 0);
        if (!m_volume.read(m_volume.rootStart(), int64_t(m_root.size() / SECTOR_BYTES), m_root.data())) {
            return false;
        }
    } else {
        m_rootClusters = m_volume.chain(m_volume.rootCluster());
        if (m_rootClusters.empty()) {
            *why = "its root directory has no cluster";
            return false;
        }
        m_root.assign(m_rootClusters.size() * m_volume.clusterBytes(), 0);
        for (size_t i = 0; i < m_rootClusters.size(); ++i) {
            if (!m_volume.read(m_volume.sectorOf(m_rootClusters[i]), int64_t(m_volume.clusterBytes() / SECTOR_BYTES),
                               &m_root[i * m_volume.clusterBytes()])) {
                return false;
            }
        }
    }
    // m_rootUsed stops at the first end-of-directory entry, or at the capacity when there is none,
    // and writeRoot appends from there. The short names collected here are later passed to
    // ShortNames so that new aliases avoid them.
    for (m_rootUsed = 0; m_rootUsed < m_root.size() / FatLimits::ENTRY_BYTES; ++m_rootUsed) {
        const uint8_t* entry = &m_root[m_rootUsed * FatLimits::ENTRY_BYTES];
        if (entry[0] == kEndOfDirectory) {
            break;
        }
        if (isShortName(entry)) {
            FatName::ShortBytes name;
            std::memcpy(name.data(), entry, name.size());
            m_rootNames.push_back(name);
        }
    }
    return true;
}

FatRoom::Root VolumeCopy::root() const
{
    // Both counts are in entries: used first, then capacity.
    return {m_rootUsed, m_root.size() / FatLimits::ENTRY_BYTES};
}

bool VolumeCopy::write(const StopCheck& stop, std::string* refusal)
{
    refusal->clear();
    // Each folder still to write, with its clusters and its parent's first.
    struct Pending {
        int index;
        std::vector<uint32_t> clusters;
        uint32_t parent;
        int64_t modified;
    };
    // The root is index 0, with no clusters and parent 0. Folders are taken from the back of
    // pending, so the last subfolder met is the next one written.
    std::vector<Pending> pending = {{0, {}, 0, 0}};
    while (!pending.empty()) {
        Pending folder = std::move(pending.back());
        pending.pop_back();
        const CopySource::Folder& source = m_what.folders()[size_t(folder.index)];
        std::vector<uint8_t> entries;
        // Only subfolders get "." and "..": "." leads to the folder's own first cluster, ".." to
        // its parent's, which is 0 when the parent is the root.
        if (folder.index != 0) {
            appendDots(entries, ".", folder.clusters.front(), folder.modified);
            appendDots(entries, "..", folder.parent, folder.modified);
        }
        std::vector<std::string> names;
        for (const CopySource::Entry& entry : source.entries) {
            names.push_back(entry.name);
        }
        // kept[i] must belong to source.entries[i], so ShortNames::of has to return one entry per
        // name, in the same order. Only the root's new aliases must also avoid names already on
        // the volume.
        const std::vector<ShortNames::Entry> kept =
            ShortNames::of(names, folder.index == 0 ? m_rootNames : std::vector<FatName::ShortBytes>{});
        for (size_t i = 0; i < source.entries.size(); ++i) {
            const CopySource::Entry& entry = source.entries[i];
            if (stop && stop()) {
                return false;
            }
            uint32_t first = 0;
            if (entry.folder >= 0) {
                const uint64_t inner = m_what.folders()[size_t(entry.folder)].directoryEntries;
                // A subfolder's clusters are taken now, sized from its directoryEntries, so its
                // entry here can name its first cluster. Its own entries are written later, when
                // it is popped.
                std::vector<uint32_t> clusters =
                    m_volume.take(uint32_t(FatRoom::folderClusters(inner, m_volume.clusterBytes())));
                if (clusters.empty()) {
                    *refusal = m_what.shown(source, entry) + ": the volume has no room left for this folder";
                    return false;
                }
                first = clusters.front();
                pending.push_back({entry.folder, std::move(clusters), folder.index == 0 ? 0 : folder.clusters.front(),
                                   entry.modified});
            } else if (!writeFile(source, entry, stop, &first, refusal)) {
                return false;
            }
            // A file's entry is added only after writeFile has written its data and set its first
            // cluster.
            appendEntry(entries, entry.name, kept[i], entry.folder >= 0 ? kFolderAttribute : kFileAttribute, first,
                        entry.bytes, entry.modified);
        }
        // The root's entries go after those it already holds, while a subfolder's entries fill its
        // own clusters.
        if (folder.index == 0 ? !writeRoot(entries, refusal) : !writeClusters(folder.clusters, entries, refusal)) {
            return false;
        }
    }
    if (!m_volume.flush()) {
        *refusal = "the FATs of the volume cannot be written";
        return false;
    }
    return true;
}

bool VolumeCopy::writeFile(const CopySource::Folder& folder, const CopySource::Entry& entry, const StopCheck& stop,
                           uint32_t* first, std::string* refusal)
{
    *first = 0;
    const uint64_t clusterBytes = m_volume.clusterBytes();
    std::vector<uint32_t> clusters;
    // An empty file takes no clusters and keeps first at 0, but it is still opened and checked by
    // whyChanged below.
    if (entry.bytes > 0) {
        clusters = m_volume.take(uint32_t(ceilDivide(entry.bytes, clusterBytes)));
        if (clusters.empty()) {
            *refusal = m_what.shown(folder, entry) + ": the volume has no room left for this file";
            return false;
        }
        *first = clusters.front();
    }
    const int fd = m_what.open(folder, entry, refusal);
    if (fd < 0) {
        return false;
    }
    std::vector<uint8_t> run;
    bool ok = true;
    for (size_t i = 0; ok && i < clusters.size();) {
        // Clusters that follow each other on the volume are written at once.
        size_t end = i + 1;
        // Example: with 4096-byte clusters, clusters 10, 11, 12 and 20 are written as one run of
        // 10 to 12 and one run of 20. A run also stops once it reaches kRunBytes, so with
        // 4096-byte clusters it holds at most 256 clusters.
        while (end < clusters.size() && clusters[end] == clusters[end - 1] + 1 && (end - i) * clusterBytes < kRunBytes) {
            ++end;
        }
        const uint64_t offset = i * clusterBytes;
        // bytes is the file's share of this run, so the last run can be shorter than its clusters.
        // run is zero-padded up to whole sectors and only those sectors are written, which leaves
        // any further sectors of the last cluster as they were.
        const size_t bytes = size_t(std::min<uint64_t>(entry.bytes - offset, (end - i) * clusterBytes));
        run.assign(ceilDivide<size_t>(bytes, SECTOR_BYTES) * SECTOR_BYTES, 0);
        // A stop closes the file and clears refusal, matching how write reports a stop.
        if (stop && stop()) {
            ::close(fd);
            refusal->clear();
            return false;
        }
        // A short read means the file is now shorter than the size the copy planned for.
        if (readAt(fd, run.data(), bytes, off_t(offset)) != bytes) {
            *refusal = m_what.shown(folder, entry) + ": it changed while it was copied";
            ok = false;
        } else if (!m_volume.write(m_volume.sectorOf(clusters[i]), int64_t(run.size() / SECTOR_BYTES), run.data())) {
            *refusal = "the volume cannot be written at cluster " + std::to_string(clusters[i]);
            ok = false;
        }
        i = end;
    }
    ::close(fd);
    // After a full copy, whyChanged decides the result, and an empty reason means success.
    if (ok) {
        *refusal = m_what.whyChanged(folder, entry);
    }
    return refusal->empty();
}

bool VolumeCopy::writeClusters(const std::vector<uint32_t>& clusters, const std::vector<uint8_t>& entries,
                               std::string* refusal)
{
    const uint64_t clusterBytes = m_volume.clusterBytes();
    // entries must fit within the clusters. The rest of the buffer stays zero, so every slot after
    // the last entry reads as unused.
    std::vector<uint8_t> whole(clusters.size() * clusterBytes, 0);
    std::copy(entries.begin(), entries.end(), whole.begin());
    for (size_t i = 0; i < clusters.size(); ++i) {
        if (!m_volume.write(m_volume.sectorOf(clusters[i]), int64_t(clusterBytes / SECTOR_BYTES),
                            &whole[i * clusterBytes])) {
            *refusal = "the volume cannot be written at cluster " + std::to_string(clusters[i]);
            return false;
        }
    }
    return true;
}

bool VolumeCopy::writeRoot(const std::vector<uint8_t>& entries, std::string* refusal)
{
    if (entries.empty()) {
        return true;
    }
    // New entries start at m_rootUsed and overwrite the end-of-directory entry.
    const uint64_t from = m_rootUsed * FatLimits::ENTRY_BYTES;
    const uint64_t to = from + entries.size();
    // When the new entries overrun the root, a fixed root is refused. A FAT32 root instead takes
    // enough clusters for the excess, and m_root grows by whole clusters.
    if (to > m_root.size()) {
        // Only a FAT32 root grows; the room was counted before the copy.
        const uint64_t clusterBytes = m_volume.clusterBytes();
        const std::vector<uint32_t> more =
            m_volume.take(uint32_t(ceilDivide(to - m_root.size(), clusterBytes)), m_rootClusters.back());
        if (m_volume.rootEntries() != 0 || more.empty()) {
            *refusal = "the root directory has no room left";
            return false;
        }
        m_rootClusters.insert(m_rootClusters.end(), more.begin(), more.end());
        m_root.resize(m_rootClusters.size() * clusterBytes, 0);
    }
    std::copy(entries.begin(), entries.end(), m_root.begin() + long(from));
    if (m_volume.rootEntries() != 0) {
        // Only the sectors from the one holding from to the one holding the last new byte are
        // rewritten. With 32-byte entries and 512-byte sectors, m_rootUsed 20 and three new
        // entries give from 640 and to 736, so first is 1 and one sector is written.
        const uint64_t first = from / SECTOR_BYTES;
        const uint64_t sectors = ceilDivide<uint64_t>(to, SECTOR_BYTES) - first;
        if (!m_volume.write(m_volume.rootStart() + int64_t(first), int64_t(sectors), &m_root[first * SECTOR_BYTES])) {
            *refusal = "the volume cannot be written at its root directory";
            return false;
        }
        return true;
    }
    const uint64_t clusterBytes = m_volume.clusterBytes();
    // A FAT32 root is rewritten from the cluster holding from to its end, which covers any
    // clusters just taken. Because m_root holds whole clusters, its bytes fit writeClusters
    // exactly.
    const size_t firstCluster = size_t(from / clusterBytes);
    const std::vector<uint32_t> changed(m_rootClusters.begin() + long(firstCluster), m_rootClusters.end());
    return writeClusters(changed, std::vector<uint8_t>(m_root.begin() + long(firstCluster * clusterBytes), m_root.end()),
                         refusal);
}

}  // namespace Tessor::taval
