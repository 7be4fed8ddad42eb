#include "usb/sysarea/PhotoFrameTableRead.h"

#include <algorithm>
#include <cstring>

#include "core/Sector.h"
#include "schema/data/DiskInfo.h"
#include "usb/dpf/DpfCmdPhotoState.h"
#include "usb/dpf/PhotoInfoRecord.h"

namespace Tessor::usb {

namespace {

using Bytes = std::vector<unsigned char>;

PhotoInfoRecord recordOf(const Bytes& sector)
{
    PhotoInfoRecord record;
    std::memcpy(&record, sector.data(), sizeof record);
    return record;
}

}  // namespace

PhotoFrameTableRead::PhotoFrameTableRead(const BootedFlash& flash) : m_flash(flash)
{
    const schema::DiskInfo& disk = *flash.geometry();
    const int64_t perBlock = disk.getSectorsPerBlock();
    const int64_t blocks = disk.getTotalBlocks();
    for (int64_t block = 0; block < blocks; ++block) {
        const int64_t at = block * perBlock;
        const std::optional<Bytes> table = read(at);
        if (!table || !recordOf(*table).isTable()) {
            continue;
        }
        const uint32_t stateAt = recordOf(*table).mapStateAddress.get();
        // The photo state lies in a later area and names itself: met first,
        // the table before it is gone.
        if (stateAt == at) {
            m_fault = "no photo-frame table lies before the photo state at block " + std::to_string(block);
            return;
        }
        const std::string named = "the photo-frame table at block " + std::to_string(block);
        const std::optional<Bytes> state = stateAt < blocks * perBlock ? read(stateAt) : std::nullopt;
        if (!state || !recordOf(*state).isTable() || recordOf(*state).mapStateAddress.get() != stateAt) {
            m_fault = named + " names sector " + std::to_string(stateAt) + " as its photo state, which holds none";
            return;
        }
        const auto head = table->begin() + DpfCmdPhotoState::TABLE_HEAD;
        const auto differs = std::mismatch(table->begin(), head, state->begin());
        if (differs.first != head) {
            m_fault = named + " differs in byte " + std::to_string(differs.first - table->begin()) +
                      " from the head its photo state repeats";
            return;
        }
        const auto past = std::find_if(table->begin() + sizeof(PhotoInfoRecord), table->end(),
                                       [](unsigned char b) { return b != 0; });
        if (past != table->end()) {
            m_fault = named + " holds data in byte " + std::to_string(past - table->begin()) + ", past its record";
        }
        return;
    }
    m_fault = "no photo-frame table lies on the flash";
}

std::optional<Bytes> PhotoFrameTableRead::read(int64_t sector) const
{
    const schema::DiskInfo& disk = *m_flash.geometry();
    const int64_t perPage = disk.getSectorsPerPage();
    Bytes read = m_flash.read(sector / perPage, static_cast<int>(sector % perPage), 1);
    return read.empty() ? std::nullopt : std::optional<Bytes>(std::move(read));
}

}  // namespace Tessor::usb
