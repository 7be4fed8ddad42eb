// The logical units a device presents for its run settings: the partitions
// in order from sector 0, an encrypted first partition as a write-protected
// login unit in front and a hidden unit behind the others, and in dummy mode
// (a configured capacity above the real one) units past the flash with a
// reserve on it. The table's partition record writes them as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "schema/base/DeviceResult.h"
#include "schema/base/Sptr.h"
#include "schema/device/PartInfo.h"

namespace Tessor::schema {

struct LaidUnit {
    // What is formatted there and copied into it; none for a reserve that
    // holds no file system.
    Sptr<PartInfo> descriptor;
    // The type the unit shows the host.
    int diskType = DISK_REMOVABLE;
    uint32_t start = 0;
    uint32_t capacity = 0;
    // The number the host sees the unit by; a hidden unit takes the next
    // visible one's.
    int number = 0;
    bool writeProtect = false;
    bool hide = false;
    bool dummy = false;
};

class UnitLayout {
public:
    static constexpr uint32_t LOGIN_SECTORS = 24576;
    static constexpr int SLOTS = 4;

    // The units of `partitions` laid within `realCapacity` sectors, or why
    // one of them cannot be: every partition asked gets a unit of its own,
    // save those an encrypted first partition's hidden unit takes in dummy
    // mode, which `dummyAllowed` permits.
    [[nodiscard]] static UnitLayout of(const std::vector<Sptr<PartInfo>>& partitions, int64_t realCapacity,
                                       int64_t configCapacity, bool dummyAllowed, const std::string& loginIsoFile);
    [[nodiscard]] static UnitLayout refused(const DeviceResult& why);

    // Success, or CAPACITY_TOO_SMALL naming the partition not laid out.
    const DeviceResult& result() const { return m_result; }
    const std::vector<LaidUnit>& units() const { return m_units; }
    // Units the host sees.
    int visible() const { return m_visible; }
    // Sectors the units with a file system take, past the flash in dummy mode.
    uint32_t total() const { return m_total; }
    // Where a dummy disk's reserve begins on the flash; none without one.
    std::optional<uint32_t> dummyReserveStart() const { return m_reserveStart; }

private:
    UnitLayout() = default;
    struct Placement {
        uint32_t capacity;
        bool hidden;
        bool dummy;
        bool withDescriptor;
    };
    bool refuse(int index, const std::string& why);
    bool addLogin(int index, const Sptr<PartInfo>& part, const std::string& loginIsoFile);
    bool add(int index, const Sptr<PartInfo>& part, const Placement& placement);
    bool append(int index, LaidUnit unit);
    bool addDummyEnding(int index, const Sptr<PartInfo>& part, uint32_t configCapacity, uint32_t realCapacity);
    bool addHidden(const Sptr<PartInfo>& first, uint64_t merged, bool dummyMode, int64_t realCapacity);

    DeviceResult m_result = DeviceResult::success();
    std::vector<LaidUnit> m_units;
    int m_visible = 0;
    uint32_t m_total = 0;
    uint32_t m_reserve = 0;
    std::optional<uint32_t> m_reserveStart;
};

}  // namespace Tessor::schema
