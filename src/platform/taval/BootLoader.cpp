/*
 * Finds a configuration table sector in a device's flash for booting. findConfigTable first tries
 * findPlaced, which probes only a fixed set of step pages, and only for some firmware numbers and
 * chip sets. There it reads the table directly, or follows an index record to it. Failing that,
 * findAnywhere scans every written sector in chunks of 256. Either way the first programmed sector
 * with a valid table wins, and its bytes are copied into a BootResult cut or padded to the
 * variant's table length.
 */
#include "platform/taval/BootLoader.h"

#include <algorithm>
#include <set>

#include "core/ByteOrder.h"
#include "platform/taval/ConfigTableSector.h"
#include "platform/taval/Geometry.h"
#include "platform/taval/SpareZone.h"

namespace Tessor::taval {

namespace {

// Six stages of steps; a step of stage r is base x 2^r + 13.
void addSteps(int64_t base, int perStage, std::set<int64_t>* pages) {
    // With base 64 and perStage 256, the first 256 steps add 64+13 = 77 each (0, 77, 154, ...) and
    // the next 256 add 128+13 = 141, over six stages in all.
    int64_t x = 0;
    for (int t = 0; t < 6 * perStage; ++t) {
        pages->insert(x);
        x += (base << (t / perStage)) + 13;
    }
}

const std::set<int64_t>& stepPages() {
    // Never destroyed: a plug-in may still boot a device while the process exits.
    static const std::set<int64_t>* const pages = [] {
        auto* p = new std::set<int64_t>();
        addSteps(64, 256, p);
        addSteps(128, 128, p);
        return p;
    }();
    return *pages;
}

bool readSector(FlashStore& flash, int64_t sector, std::vector<uint8_t>* record) {
    // The record is resized first so the read has room. The checks short-circuit, so an
    // out-of-range or erased sector is never read.
    record->resize(RECORD_BYTES);
    return sector >= 0 && sector < flash.sectors() && !flash.isErased(sector, 1) &&
           flash.read(sector, 1, record->data()) && isProgrammed(record->data());
}

BootResult bootFrom(int64_t sector, const std::vector<uint8_t>& record, int tableLength) {
    BootResult result;
    result.sector = sector;
    // Takes one sector's bytes, then zero-pads or cuts them to the table length.
    result.table.assign(record.begin(), record.begin() + SECTOR_BYTES);
    result.table.resize(size_t(tableLength), 0);
    return result;
}

BootResult findPlaced(FlashStore& flash, const DeviceDescription& d) {
    const Geometry& g = d.geometry;
    const int firmware = firmwareNumber(d);
    // With firmware 310, 320 or 400, a step page must hold an index record that points at the
    // table. Otherwise it must hold the table itself, and only chip sets 3 and 7 are probed.
    const bool indexPointer = firmware == 310 || firmware == 320 || firmware == 400;
    const int chipSet = d.variant->id.chipSet;
    if (!indexPointer && chipSet != 3 && chipSet != 7) {
        return {};
    }
    const int64_t pages = g.totalPages();
    std::vector<uint8_t> record;
    // The steps in a hole of the array are passed over without a look each.
    int64_t written = flash.nextWritten(0);
    for (int64_t page : stepPages()) {
        const int64_t sector = page * g.sectorsPerPage;
        if (page >= pages || written < 0) {
            break;
        }
        // Steps below the next written sector fall in an erased stretch and need no read. A
        // negative nextWritten means nothing further is written, which ends the search.
        if (sector < written) {
            continue;
        }
        written = flash.nextWritten(sector);
        if (written != sector || !readSector(flash, sector, &record)) {
            continue;
        }
        if (!indexPointer) {
            if (isValidTable(record.data())) {
                return bootFrom(sector, record, d.variant->tableLength);
            }
            continue;
        }
        // Index records count only from the third block on, that is, page / pagesPerBlock at least
        // 2.
        if (page / g.pagesPerBlock < 2 || !isIndexRecord(record.data())) {
            continue;
        }
        // The Be24 field at byte 5 is taken as a page number and turned into a sector through
        // sectorsPerPage.
        const int64_t table = int64_t(fieldAt<Be24>(record.data() + 5)) * g.sectorsPerPage;
        if (readSector(flash, table, &record) && isValidTable(record.data())) {
            return bootFrom(table, record, d.variant->tableLength);
        }
    }
    return {};
}

BootResult findAnywhere(FlashStore& flash, int tableLength) {
    constexpr int64_t kChunk = 256;
    std::vector<uint8_t> records(size_t(kChunk) * RECORD_BYTES);
    int64_t at = flash.nextWritten(0);
    while (at >= 0 && at < flash.sectors()) {
        // The last chunk is cut to the sectors left. A failed read ends the scan with no result.
        const int64_t count = std::min(kChunk, flash.sectors() - at);
        if (!flash.read(at, count, records.data())) {
            break;
        }
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t* record = records.data() + i * RECORD_BYTES;
            if (isProgrammed(record) && isValidTable(record)) {
                return bootFrom(at + i, std::vector<uint8_t>(record, record + RECORD_BYTES), tableLength);
            }
        }
        at = flash.nextWritten(at + count);
    }
    return {};
}

}  // namespace

bool isIndexRecord(const uint8_t* r) {
    uint8_t x = 0;
    // Byte 9 must equal the XOR of bytes 0 to 8, and the six Be16 fields over bytes 0 to 11 must
    // sum to 0 modulo 65536.
    for (int i = 0; i < 9; ++i) {
        x ^= r[i];
    }
    int sum = 0;
    for (int i = 0; i < 12; i += 2) {
        sum += fieldAt<Be16>(r + i);
    }
    // Byte 3's low nibble must be the complement of its high nibble: 0x3C passes, 0x33 fails.
    return r[0] == 0xA5 && r[1] == 0x33 && r[2] == 0x31 && (r[3] & 0xF) == (~r[3] >> 4 & 0xF) && r[4] == 0 &&
           r[9] == x && (sum & 0xFFFF) == 0;
}

bool isStepPage(int64_t page) { return stepPages().count(page) != 0; }

int firmwareNumber(const DeviceDescription& description) {
    // The string is the firmware, or the variant's digits when the firmware is empty. Positions 0,
    // 2 and 3 are read and a non-digit counts as 0, so "3.10" gives 310.
    const std::string digits = description.firmware.empty() ? description.variant->digits : description.firmware;
    auto digit = [&](size_t i) { return digits[i] >= '0' && digits[i] <= '9' ? digits[i] - '0' : 0; };
    return digit(0) * 100 + digit(2) * 10 + digit(3);
}

BootResult findConfigTable(FlashStore& flash, const DeviceDescription& description) {
    BootResult placed = findPlaced(flash, description);
    // Falls back to the full scan whenever the placed search gives a negative sector.
    return placed.sector >= 0 ? placed : findAnywhere(flash, description.variant->tableLength);
}

}  // namespace Tessor::taval
