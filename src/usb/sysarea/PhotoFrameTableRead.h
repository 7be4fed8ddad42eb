// The photo-frame table of a frame, found where the factory run puts it: the
// first area it takes from the block bitmap, so the first block whose first
// sector holds a table, read as the booted firmware reads the flash. The table
// has no checksum, but the photo state it names repeats its head and the
// rest of its sector past the record is zero: a table missing, one whose
// head differs from the one its photo state repeats, or one holding data
// past its record is not whole. Its tail (screen items, area addresses, menu
// levels) comes from the factory's photo-frame settings and allocation,
// which nothing else on the device repeats: it is whole when laid out as a
// factory run lays it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "usb/cfg/BootedFlash.h"
#include "usb/dpf/PhotoInfoRecord.h"

namespace Tessor::usb {

class PhotoFrameTableRead {
public:
    explicit PhotoFrameTableRead(const BootedFlash& flash);

    // What is wrong with the table, one line; empty when it is whole.
    const std::string& fault() const { return m_fault; }

private:
    // What is wrong with the tail of `record`, the table at sector `table`
    // naming its photo state at `state`; empty when it is laid out as a
    // factory run lays it out: reserved bytes zero, each screen item the
    // frame's size, areas 1 to 29 on blocks in their order between the
    // table and the photo state, each menu level's entries past its count zero.
    [[nodiscard]] static std::string tailFault(const PhotoInfoRecord& record, int64_t table, int64_t state,
                                               int64_t sectorsPerBlock);
    // Linear physical sector `sector`, as the frame's table numbers sectors;
    // none when it cannot be read.
    std::optional<std::vector<unsigned char>> read(int64_t sector) const;

    const BootedFlash& m_flash;
    std::string m_fault;
};

}  // namespace Tessor::usb
