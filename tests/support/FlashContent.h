// The flash of a simulated device straight from its file, for tests that
// check a refusal left it as it was or that damage a produced device: a
// digest of every programmed sector, and single sectors read, changed,
// erased and put back. Use only while no station holds the device.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Sector.h"
#include "platform/taval/DeviceDescription.h"
#include "platform/taval/FlashStore.h"
#include "platform/taval/Geometry.h"
#include "platform/taval/SpareZone.h"

namespace test_support {

class FlashContent {
public:
    using Records = std::vector<uint8_t>;

    explicit FlashContent(const std::string& folder)
    {
        Tessor::taval::DeviceDescription description;
        m_ok = Tessor::taval::DeviceDescription::load(folder, &description, &m_error) &&
               m_flash.open(folder + "/" + Tessor::taval::FLASH_FILE, description.geometry.totalSectors(), true,
                            &m_error);
        m_sectorsPerPage = description.geometry.sectorsPerPage;
    }

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    int sectorsPerPage() const { return m_sectorsPerPage; }

    // FNV-1a over the number and the data of every programmed sector.
    uint64_t digest()
    {
        constexpr int64_t kChunk = 256;
        uint64_t hash = 0xcbf29ce484222325ull;
        const auto mix = [&](const void* bytes, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                hash = (hash ^ static_cast<const uint8_t*>(bytes)[i]) * 0x100000001b3ull;
            }
        };
        for (int64_t at = m_flash.nextWritten(0); at >= 0; at = m_flash.nextWritten(at)) {
            const int64_t end = m_flash.writtenEnd(at);
            for (; at < end; at += kChunk) {
                const int count = int(std::min(kChunk, end - at));
                const Records records = read(at, count);
                for (int i = 0; i < count && !records.empty(); ++i) {
                    const uint8_t* record = records.data() + size_t(i) * Tessor::taval::RECORD_BYTES;
                    if (Tessor::taval::isProgrammed(record)) {
                        const int64_t sector = at + i;
                        mix(&sector, sizeof sector);
                        mix(record, Tessor::SECTOR_BYTES);
                    }
                }
            }
            if (end >= m_flash.sectors()) {
                break;
            }
        }
        return hash;
    }

    // Every written stretch of the flash with its records, to put back.
    using Image = std::vector<std::pair<int64_t, Records>>;
    Image image()
    {
        Image stretches;
        for (int64_t at = m_flash.nextWritten(0); at >= 0 && at < m_flash.sectors(); at = m_flash.nextWritten(at)) {
            const int64_t end = m_flash.writtenEnd(at);
            stretches.push_back({at, read(at, int(end - at))});
            at = end;
        }
        return stretches;
    }

    // The flash erased whole and `stretches` written back.
    bool putBack(const Image& stretches)
    {
        if (!m_flash.erase(0, m_flash.sectors())) {
            return false;
        }
        return std::all_of(stretches.begin(), stretches.end(),
                           [&](const auto& stretch) { return write(stretch.first, stretch.second); });
    }

    // Records (data and spare) of `count` sectors from `first` on.
    Records read(int64_t first, int count)
    {
        Records records(size_t(count) * Tessor::taval::RECORD_BYTES);
        if (!m_flash.read(first, count, records.data())) {
            records.clear();
        }
        return records;
    }

    bool write(int64_t first, const Records& records)
    {
        return m_flash.write(first, int64_t(records.size() / Tessor::taval::RECORD_BYTES), records.data());
    }

    bool erase(int64_t first, int count) { return m_flash.erase(first, count); }

    // Changes the data of programmed sector `sector` in place.
    bool change(int64_t sector, const std::function<void(uint8_t* data)>& edit)
    {
        Records record = read(sector, 1);
        if (record.empty()) {
            return false;
        }
        edit(record.data());
        return write(sector, record);
    }

private:
    Tessor::taval::FlashStore m_flash;
    bool m_ok = false;
    std::string m_error;
    int m_sectorsPerPage = 1;
};

}  // namespace test_support
