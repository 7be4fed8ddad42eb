/*
 * Lays the partitions of a run out as logical units, one after another from sector 0, checking
 * each against the real flash capacity and the slot limit. An encrypted first partition puts a
 * write-protected login unit first and gathers its own capacity into a hidden unit laid last.
 * Dummy mode shows a larger configured disk and keeps a reserve unit at the end of the real flash.
 * Every unit goes through append, and the first refusal stores its failure in m_result and stops
 * the walk.
 */
#include "schema/device/UnitLayout.h"

#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"

namespace Tessor::schema {

namespace {

// Reserve for dummy layouts: 2048 sectors on flash under 65536 sectors, 49152 sectors otherwise.
constexpr uint32_t kDummyReserveSmall = 2048;
constexpr uint32_t kDummyReserveLarge = 49152;
constexpr int64_t kSmallFlashSectors = 65536;

}  // namespace

UnitLayout UnitLayout::refused(const DeviceResult& why)
{
    UnitLayout layout;
    layout.m_result = why;
    return layout;
}

UnitLayout UnitLayout::of(const std::vector<Sptr<PartInfo>>& partitions, int64_t realCapacity,
                          int64_t configCapacity, bool dummyAllowed, const std::string& loginIsoFile)
{
    UnitLayout layout;
    // Needs both permission and a configured capacity above the real one, for example 200000
    // configured sectors over 150000 real ones.
    const bool dummyMode = dummyAllowed && configCapacity > realCapacity;
    layout.m_reserve = realCapacity < kSmallFlashSectors ? kDummyReserveSmall : kDummyReserveLarge;
    bool encrypted = false;
    uint64_t merged = 0;
    bool going = true;
    for (size_t n = 0; n < partitions.size() && going; ++n) {
        const int i = static_cast<int>(n);
        const Sptr<PartInfo>& part = partitions[n];
        const uint32_t capacity = static_cast<uint32_t>(part->getCapacity());
        const int64_t left = realCapacity - layout.m_total;
        const bool fits = static_cast<int64_t>(capacity) <= left;
        // Only partition 0 can start encryption. A later encrypted partition is laid through the
        // plain branches.
        if (i == 0 && part->getIsEncrypted()) {
            going = layout.addLogin(i, part, loginIsoFile);
            encrypted = true;
        } else if (encrypted && fits) {
            going = layout.add(i, part, Placement{capacity, false, false, true});
        } else if (encrypted && dummyMode) {
            // Past the flash, it is kept inside the hidden unit, which a
            // dummy disk shows at its configured size.
            merged += capacity;
        } else if (encrypted) {
            // Without dummy mode, a partition that overflows behind a login unit fails the layout.
            // The cause gives its size and the sectors left.
            going = layout.refuse(i, "of " + std::to_string(capacity) + " sectors does not fit beside the login unit's " +
                                         std::to_string(LOGIN_SECTORS) + " sectors: " +
                                         std::to_string(left > 0 ? left : 0) + " of the " +
                                         std::to_string(realCapacity) + " sectors are left for it");
        } else if (!fits && dummyMode) {
            (void)layout.addDummyEnding(i, part, static_cast<uint32_t>(configCapacity),
                                        static_cast<uint32_t>(realCapacity));  // its result is the layout's
            // The dummy ending takes up the rest of the configured capacity, so no later partition
            // is laid.
            break;
        } else if (!fits) {
            // A unit past the flash would lose what is written there.
            going = layout.refuse(i, "reaches past the flash");
        } else {
            going = layout.add(i, part, Placement{capacity, false, false, true});
        }
    }
    // Added only if nothing failed, from partition 0's capacity plus any merged overflow.
    if (going && encrypted) {
        (void)layout.addHidden(partitions.front(), merged, dummyMode, realCapacity);  // its result is the layout's
    }
    return layout;
}

bool UnitLayout::addHidden(const Sptr<PartInfo>& first, uint64_t merged, bool dummyMode, int64_t realCapacity)
{
    // Summed in 64 bits, so an oversized total is refused instead of wrapping.
    const uint64_t capacity = first->getCapacity() + merged;
    if (capacity > UINT32_MAX) {
        return refuse(0, "is too large");
    }
    if (!dummyMode) {
        CPLOG(7, "Add hidden LUN");
        // add takes LOGIN_SECTORS off a hidden unit, so end is where the unit would really stop.
        const int64_t end = int64_t(m_total) + int64_t(capacity) - LOGIN_SECTORS;
        return end > realCapacity ? refuse(0, "reaches past the flash")
                                  : add(0, first, Placement{static_cast<uint32_t>(capacity), true, false, true});
    }
    CPLOG(7, "Add dummy hidden LUN");
    if (!add(0, first, Placement{static_cast<uint32_t>(capacity), true, true, true})) {
        return false;
    }
    // For example, 150000 real sectors with a 49152-sector reserve put the reserve at sector
    // 100848.
    m_reserveStart = static_cast<uint32_t>(realCapacity) - m_reserve;
    return add(0, first, Placement{m_reserve, true, false, false});
}

bool UnitLayout::addDummyEnding(int index, const Sptr<PartInfo>& part, uint32_t configCapacity, uint32_t realCapacity)
{
    CPLOG(7, "Add dummy LUN");
    // Takes whatever the configured size leaves. For example, 200000 configured sectors after
    // 30000 laid give 170000.
    if (!add(index, part, Placement{configCapacity - m_total, false, true, true})) {
        return false;
    }
    CPLOG(7, "Add normal LUN with real capacity");
    m_reserveStart = realCapacity - m_reserve;
    // LOGIN_SECTORS is added back because add takes it off a hidden unit, which leaves exactly
    // m_reserve.
    return add(index, part, Placement{m_reserve + LOGIN_SECTORS, true, false, false});
}

bool UnitLayout::refuse(int index, const std::string& why)
{
    // Each refusal overwrites m_result. Callers stop on the false it returns, so the first refusal
    // is the one kept.
    m_result = DeviceResult::failure(DeviceCode::CAPACITY_TOO_SMALL, "partition " + std::to_string(index) + " " + why);
    return false;
}

bool UnitLayout::append(int index, LaidUnit unit)
{
    // At most SLOTS units, counting hidden and reserve units.
    if (m_units.size() >= static_cast<size_t>(SLOTS)) {
        return refuse(index, "needs a fifth LUN");
    }
    m_units.push_back(std::move(unit));
    return true;
}

bool UnitLayout::addLogin(int index, const Sptr<PartInfo>& part, const std::string& loginIsoFile)
{
    CPLOG(7, "Add encrypted LUN");
    Sptr<PartInfo> login(new PartInfo(part));
    login->setDiskType(DISK_REMOVABLE);
    login->setWriteProtected(true);
    login->setCopyPath(loginIsoFile);
    login->setVolumeLabel("login");
    login->setCapacity(LOGIN_SECTORS);
    login->setPartitionIndex(m_visible);
    LaidUnit unit;
    unit.descriptor = login;
    unit.diskType = part->getDiskType() == DISK_LOCAL ? DISK_LOCAL : DISK_REMOVABLE;
    unit.start = m_total;
    unit.capacity = LOGIN_SECTORS;
    unit.number = m_visible;
    unit.writeProtect = true;
    if (!append(index, std::move(unit))) {
        return false;
    }
    m_total += LOGIN_SECTORS;
    ++m_visible;
    return true;
}

bool UnitLayout::add(int index, const Sptr<PartInfo>& part, const Placement& placement)
{
    // Works on a copy, so the caller's partition keeps its own capacity and index.
    Sptr<PartInfo> copy(new PartInfo(part));
    uint32_t capacity = placement.capacity;
    if (placement.hidden) {
        // The hidden unit holds what is left behind the login unit; nothing
        // left means the settings cannot work.
        if (capacity <= LOGIN_SECTORS) {
            return refuse(index, "leaves no room for its hidden LUN");
        }
        capacity -= LOGIN_SECTORS;
        copy->setCopyPath("");
    }
    copy->setCapacity(capacity);
    // A unit that is formatted must hold its file system, or readers find
    // nothing there and a local disk's records reach into the next unit.
    if (placement.withDescriptor && !copy->holdsFileSystem()) {
        return refuse(index, "of " + std::to_string(capacity) + " sectors is too small for its file system");
    }
    LaidUnit unit;
    unit.diskType = part->getDiskType();
    unit.start = m_total;
    unit.capacity = capacity;
    unit.number = m_visible;
    unit.dummy = placement.dummy;
    unit.writeProtect = copy->getWriteProtected();
    // A hidden placement is always hidden. A dummy unit ignores the partition's hide flag.
    unit.hide = placement.hidden || (!placement.dummy && copy->getHide());
    copy->setPartitionIndex(m_visible);
    if (!placement.dummy) {
        copy->setIsEncrypted(false);
    }
    if (placement.withDescriptor) {
        unit.descriptor = copy;
    }
    if (!append(index, std::move(unit))) {
        return false;
    }
    // A unit without a descriptor adds nothing to m_total, so the next unit starts at the same
    // sector.
    if (placement.withDescriptor) {
        m_total += capacity;
    }
    // A hidden unit takes no number of its own, so the next visible unit gets the same number.
    if (!placement.hidden) {
        ++m_visible;
    }
    CPLOG(7, "Unit of %u sectors laid, %u sectors in all", capacity, m_total);
    return true;
}

}  // namespace Tessor::schema
