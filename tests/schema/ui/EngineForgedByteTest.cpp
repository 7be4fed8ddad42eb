// One byte forged anywhere in the system area of a device a factory run
// built, its checksum made right where the page has one: every copy's table,
// code, external-code index, flag table, build information and page bitmap,
// the index records and the level-1 and level-2 index tables. A user run's
// plug refuses the device with its flash byte for byte as it was, or the run
// builds it with every byte of the system area as the same run writes it on
// the device unforged (but for a field a one-copy device keeps from the
// factory, which nothing else on the device repeats). A fixed-seed draw over
// devices of every chip set that low formats, one plane, block mode and
// triple-level-cell flash, one to three copies; TESSOR_FORGED_DRAWS=N draws N
// bytes a chip set and TESSOR_FORGED_SEED=N another draw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "EngineHarness.h"
#include "LowFormatRoad.h"
#include "support/FlashContent.h"
#include "schema/device/Mp3Config.h"
#include "support/SystemAreaReader.h"
#include "usb/cfg/CfgTableLayout.h"
#include "usb/cfg/CodeCtrl.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cfg/DescriptorBlocks.h"
#include "usb/cfg/FlashCtrlLayout.h"
#include "usb/cfg/LunTableLayout.h"

namespace {

using namespace engine_test;
using Tessor::SECTOR_BYTES;

// A device's folder copied as its files lie, holes kept: a flash file of
// gigabytes costs what it holds.
void copySparse(const std::string& from, const std::string& to)
{
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        const std::string target = to + "/" + entry.path().filename().string();
        const int in = ::open(entry.path().c_str(), O_RDONLY);
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(in, 0);
        ASSERT_GE(out, 0);
        const off_t size = ::lseek(in, 0, SEEK_END);
        ASSERT_EQ(::ftruncate(out, size), 0);
        std::vector<char> buffer(1 << 20);
        for (off_t data = ::lseek(in, 0, SEEK_DATA); data >= 0 && data < size;) {
            const off_t hole = ::lseek(in, data, SEEK_HOLE);
            for (off_t at = data; at < hole;) {
                const ssize_t got = ::pread(in, buffer.data(), size_t(std::min<off_t>(hole - at, off_t(buffer.size()))), at);
                ASSERT_GT(got, 0);
                ASSERT_EQ(::pwrite(out, buffer.data(), size_t(got), at), got);
                at += got;
            }
            data = ::lseek(in, hole, SEEK_DATA);
        }
        ::close(in);
        ::close(out);
    }
}

enum class Kind { table, record, code, codeIndex, flag, build, pageBitmap, level1, level2 };

const char* nameOf(Kind kind)
{
    static const char* const names[] = {"table",        "index record", "code", "external-code index", "flag table",
                                        "build information", "page bitmap", "level-1 index table", "level-2 index table"};
    return names[int(kind)];
}

// A page of the system area and the sectors of it that hold its data.
struct Piece {
    Kind kind;
    int64_t page;
    int firstSector;
    int sectors;
};

std::vector<Piece> piecesOf(const system_area::SystemArea& area)
{
    std::vector<Piece> pieces;
    for (const system_area::Copy& copy : area.copies) {
        const int start = copy.startSector;
        const int codeSectors = int(copy.code.size() / SECTOR_BYTES / copy.codePages.size());
        pieces.push_back({Kind::table, copy.tablePage, start, 1});
        for (const int64_t page : copy.indexRecords) {
            pieces.push_back({Kind::record, page, 0, 4});
        }
        for (const int64_t page : copy.codePages) {
            pieces.push_back({Kind::code, page, start, codeSectors});
        }
        if (copy.codeIndexPage >= 0) {
            pieces.push_back({Kind::codeIndex, copy.codeIndexPage, start, 1});
        }
        pieces.push_back({Kind::build, copy.buildPage, start, 1});
        // Block mode keeps neither.
        if (!copy.pageBitmapPages.empty()) {
            pieces.push_back({Kind::flag, copy.flagPage, start, 1});
            for (const int64_t page : copy.pageBitmapPages) {
                pieces.push_back({Kind::pageBitmap, page, start, codeSectors});
            }
        }
    }
    for (const system_area::IndexTables& set : area.indexTables) {
        const int start = area.copies.front().startSector;
        pieces.push_back({Kind::level1, set.level1Page, start, 1});
        for (const int64_t page : set.level2Pages) {
            pieces.push_back({Kind::level2, page, start, 1});
        }
    }
    return pieces;
}

// The data of every sector of the pieces, by device sector.
using Snapshot = std::map<int64_t, std::vector<uint8_t>>;

Snapshot snapshotOf(const std::string& folder, const std::vector<Piece>& pieces, int sectorsPerPage)
{
    test_support::FlashContent flash(folder);
    EXPECT_TRUE(flash.ok()) << flash.error();
    Snapshot snapshot;
    for (const Piece& piece : pieces) {
        for (int s = piece.firstSector; s < piece.firstSector + piece.sectors; ++s) {
            const int64_t sector = piece.page * sectorsPerPage + s;
            const test_support::FlashContent::Records record = flash.read(sector, 1);
            snapshot[sector] = record.empty() || !Tessor::taval::isProgrammed(record.data())
                                   ? std::vector<uint8_t>(SECTOR_BYTES, 0xFF)
                                   : std::vector<uint8_t>(record.begin(), record.begin() + SECTOR_BYTES);
        }
    }
    return snapshot;
}

// A device built by a factory run: one copy of its folder stays as it was.
struct Base {
    const char* name;
    const char* chipSet;
    int copies;
    int priority;  // 1: one plane; 0: block mode
    Keys flash;
};

// One byte forged: where, and what it becomes.
struct Forgery {
    Piece piece;
    int sector;  // of the page
    int offset;
    uint8_t value;
};

std::string describe(const Forgery& f)
{
    return std::string(nameOf(f.piece.kind)) + " at page " + std::to_string(f.piece.page) + ", sector " +
           std::to_string(f.sector) + ", byte " + std::to_string(f.offset) + " := " + std::to_string(f.value);
}

// The byte set and, where the page has a check over it, the check made right.
void forge(const std::string& folder, int sectorsPerPage, const Forgery& f)
{
    test_support::FlashContent flash(folder);
    ASSERT_TRUE(flash.ok()) << flash.error();
    ASSERT_TRUE(flash.change(f.piece.page * sectorsPerPage + f.sector, [&](uint8_t* data) {
        data[f.offset] = f.value;
        if (f.piece.kind == Kind::table && (f.offset < 8 || f.offset >= 12)) {
            seal(data);
        } else if (f.piece.kind == Kind::record && f.offset < 9) {
            sealRecord(data);
        }
    }));
}

Tessor::usb::CfgVariant variantOf(const std::string& chipSet)
{
    using Tessor::usb::CfgVariant;
    const std::map<std::string, CfgVariant> variants = {{"6716", CfgVariant::V6716},
                                                        {"6716V31", CfgVariant::V6716V31},
                                                        {"6716V32", CfgVariant::V6716V32},
                                                        {"6726", CfgVariant::V6726},
                                                        {"6605", CfgVariant::V6605}};
    return variants.at(chipSet);
}

// The bytes of a table sector of `chipSet` a user run keeps from the
// factory, which only the copies repeat: the units it takes as the
// device's, the descriptors and MP3 settings, the flash record (the speed
// the scan measured, the voltage, the block sets' sectors) and, of the
// code-control record, the LEDs, the code's page count, the system area's
// set and the block sets in use as the scan found them, and the photo
// frame. A code-control field's bytes are found by writing the record with
// the field changed.
std::set<int> keptTableBytes(const std::string& chipSet)
{
    using namespace Tessor::usb;
    const CfgVariant variant = variantOf(chipSet);
    const CfgTableLayout layout = CfgTableLayout::of(variant);
    std::set<int> kept;
    const auto span = [&](int from, int length) {
        for (int at = from; at >= 0 && at < from + length; ++at) {
            kept.insert(at);
        }
    };
    span(layout.flashInfo, FlashCtrlLayout::length(variant));
    span(layout.udisk, LunTableLayout::length(variant));
    span(layout.descriptors, int(layout.descriptorBlock == CfgTableLayout::TBL_INFO ? sizeof(_CFG_TBL_INFO)
                                                                                       : sizeof(CFG_INFO_V31)));
    span(layout.mp3, Tessor::schema::Mp3Config::RECORD_SIZE);
    const int length = CodeCtrlLayout::length(variant);
    std::vector<uint8_t> plain(size_t(length), 0);
    (void)CodeCtrlLayout::write(variant, CodeCtrl(), plain.data());
    const std::vector<std::function<void(CodeCtrl&)>> fields = {
        [](CodeCtrl& c) { c.bLEDOnOff = 0xA5; },
        [](CodeCtrl& c) { c.bLEDFreqc = 0xA5; },
        [](CodeCtrl& c) { c.bPagesPerCode = 0xA5; },
        [](CodeCtrl& c) { c.PhotoEn = 1; },
        // The system area's set: its start sector, sectors and pages a block.
        [](CodeCtrl& c) { c.bSysStart0 = 0xA5; },
        [](CodeCtrl& c) { c.bSysCount1 = 0xA5; },
        [](CodeCtrl& c) { c.bPageTblValidPage = 0xA5; },
        [](CodeCtrl& c) {
            std::fill(std::begin(c.wSetBlocks), std::end(c.wSetBlocks), 0xA5A5);
            std::fill(std::begin(c.wSetPages), std::end(c.wSetPages), 0xA5A5);
            std::fill(std::begin(c.bSetSectorsPerPage), std::end(c.bSetSectorsPerPage), 0xA5);
            std::fill(std::begin(c.bSetStartSector), std::end(c.bSetStartSector), 0xA5);
        },
    };
    for (const auto& change : fields) {
        CodeCtrl changed;
        change(changed);
        std::vector<uint8_t> bytes(size_t(length), 0);
        (void)CodeCtrlLayout::write(variant, changed, bytes.data());
        for (int at = 0; at < length; ++at) {
            if (bytes[size_t(at)] != plain[size_t(at)]) {
                kept.insert(layout.codeCtrl + at);
            }
        }
    }
    return kept;
}

// Bytes a user run keeps from the factory that only the copies repeat: the
// table's named above, the build information's scan choices, capacities
// and password, and the page bitmap.
bool keptByOneCopy(const Forgery& f, const std::string& chipSet)
{
    switch (f.piece.kind) {
    case Kind::table: return keptTableBytes(chipSet).count(f.offset) != 0;
    case Kind::build: return (f.offset >= 14 && f.offset < 21) || (f.offset >= 25 && f.offset < 55);
    case Kind::pageBitmap: return true;
    default: return false;
    }
}

std::string placeOf(int64_t sector, int byte)
{
    return "sector " + std::to_string(sector) + " byte " + std::to_string(byte);
}

// Where a snapshot of the system area after the forged device's run differs
// from the one after the same run on it unforged: the build time of each
// build information page aside, each run's own.
std::vector<std::string> differences(const Snapshot& built, const Snapshot& reference,
                                     const std::vector<Piece>& pieces, int sectorsPerPage)
{
    std::map<int64_t, Kind> kinds;
    for (const Piece& piece : pieces) {
        for (int s = piece.firstSector; s < piece.firstSector + piece.sectors; ++s) {
            kinds[piece.page * sectorsPerPage + s] = piece.kind;
        }
    }
    std::vector<std::string> found;
    for (const auto& [sector, data] : reference) {
        const std::vector<uint8_t>& got = built.at(sector);
        for (size_t i = 0; i < data.size(); ++i) {
            const bool buildTime = kinds[sector] == Kind::build && i >= 6 && i < 14;
            if (got[i] != data[i] && !buildTime) {
                found.push_back(placeOf(sector, int(i)));
            }
        }
    }
    return found;
}

int drawsPerChipSet()
{
    const char* asked = std::getenv("TESSOR_FORGED_DRAWS");
    return asked != nullptr ? std::atoi(asked) : TESSOR_FORGED_DRAWS;
}

unsigned seedOfDraw()
{
    const char* asked = std::getenv("TESSOR_FORGED_SEED");
    return asked != nullptr ? unsigned(std::strtoul(asked, nullptr, 10)) : 7501u;
}

class EngineForgedByte : public ::testing::TestWithParam<const char*> {};

// TLC: 94 real pages of 128 in 200 real blocks of 256, 16 sectors a page.
const Keys SMALL_TLC = {{"Device.FlashId", TLC_94_LARGE_PAGE_FLASH_ID}, {"Device.BlocksPerChip", "256"},
                        {"Device.RealBlocksPerChip", "200"},           {"Device.PagesPerBlock", "128"},
                        {"Device.RealPagesPerBlock", "94"},            {"Device.SectorsPerPage", "16"}};
// 256 blocks of 64 pages, in two planes for block mode; bad blocks among
// the system area's, the reserved, the tables' and the data blocks.
const Keys SMALL_FLASH = {{"Device.FlashId", G1_FLASH_ID}, {"Device.BlocksPerChip", "256"},
                          {"Device.PagesPerBlock", "64"}, {"Faults.BadBlocks", "5,30,70,131"}};

TEST_P(EngineForgedByte, EachForgedByteIsRefusedOrWrittenAsOnTheDeviceUnforged)
{
    const std::string chipSet = GetParam();
    const int rotation = int(chipSet.size() + chipSet.back());
    const Base bases[] = {
        {"OnePlane", GetParam(), 1 + rotation % 3, 1, SMALL_FLASH},
        {"BlockMode", GetParam(), 1 + (rotation + 1) % 3, 0, SMALL_FLASH},
        {"Tlc", GetParam(), 1 + (rotation + 2) % 3, 1, SMALL_TLC},
    };
    std::mt19937 draw(seedOfDraw() + unsigned(rotation));
    const int draws = drawsPerChipSet();
    for (size_t b = 0; b < std::size(bases); ++b) {
        const Base& base = bases[b];
        SCOPED_TRACE(std::string(base.name) + " with " + std::to_string(base.copies) + " copies");
        const std::string built = makeDevice(std::string("Forged") + base.chipSet + base.name, base.chipSet, base.flash);
        LowFormatStation station(base.chipSet, base.copies);
        ASSERT_EQ(factoryRun(built, -1, base.priority, nullptr, true), "StateBuildOk");
        const system_area::SystemArea area = system_area::read(built);
        ASSERT_EQ(area.problems, std::vector<std::string>{});
        ASSERT_EQ(area.copies.size(), size_t(base.copies));
        const std::vector<Piece> pieces = piecesOf(area);
        const int spp = test_support::FlashContent(built).sectorsPerPage();
        // The sectors that hold data, as built, of each piece by its kind:
        // each kind is drawn alike, however many pages it has.
        const Snapshot unforged = snapshotOf(built, pieces, spp);
        std::map<Kind, std::vector<std::vector<std::pair<const Piece*, int>>>> kinds;
        for (const Piece& piece : pieces) {
            std::vector<std::pair<const Piece*, int>> held;
            for (int s = piece.firstSector; s < piece.firstSector + piece.sectors; ++s) {
                const std::vector<uint8_t>& data = unforged.at(piece.page * spp + s);
                if (std::any_of(data.begin(), data.end(), [](uint8_t x) { return x != 0xFF; })) {
                    held.push_back({&piece, s});
                }
            }
            if (!held.empty()) {
                kinds[piece.kind].push_back(held);
            }
        }
        const std::string device = built + "-forged";
        // What a user run writes on the device unforged.
        copySparse(built, device);
        ASSERT_EQ(userRunAsStation(device), "StateBuildOk");
        const Snapshot reference = snapshotOf(device, pieces, spp);
        // Which keeps the configured capacity the factory wrote.
        for (const system_area::Copy& copy : system_area::read(device).copies) {
            EXPECT_EQ(copy.buildRecord.configCapacity, area.copies[0].buildRecord.configCapacity);
        }
        copySparse(built, device);
        int refused = 0;
        int taken = 0;
        const int forBase = draws / int(std::size(bases)) + (int(b) < draws % int(std::size(bases)) ? 1 : 0);
        for (int n = 0; n < forBase; ++n) {
            const auto& ofKind = std::next(kinds.begin(), long(draw() % kinds.size()))->second;
            const auto& inPiece = ofKind[draw() % ofKind.size()];
            const auto& [at, sector] = inPiece[draw() % inPiece.size()];
            const Piece& piece = *at;
            Forgery f{piece, sector, int(draw() % SECTOR_BYTES), 0};
            const std::vector<uint8_t>& was = unforged.at(piece.page * spp + sector);
            f.value = uint8_t(was[size_t(f.offset)] + 1 + draw() % 255);
            SCOPED_TRACE(describe(f));
            forge(device, spp, f);
            const uint64_t before = flashDigest(device);
            const Verdict verdict = plugInto(FUNCTION_USER, device);
            if (verdict.code != 0) {
                ++refused;
                EXPECT_EQ(flashDigest(device), before) << verdict.cause;
                EXPECT_EQ(verdict.cause.find('\n'), std::string::npos) << verdict.cause;
                test_support::FlashContent flash(device);
                ASSERT_TRUE(flash.change(piece.page * spp + f.sector,
                                         [&](uint8_t* data) { std::copy(was.begin(), was.end(), data); }));
                continue;
            }
            ++taken;
            ASSERT_EQ(userRunAsStation(device), "StateBuildOk");
            const std::vector<std::string> found = differences(snapshotOf(device, pieces, spp), reference, pieces, spp);
            // Kept, the byte stays as forged; in a table, whose units the run
            // takes as the device's and lays out again, the table may differ
            // in its units and checksum and the build information in the
            // units' real capacity.
            std::set<std::string> kept = {placeOf(piece.page * spp + f.sector, f.offset)};
            if (piece.kind == Kind::table) {
                for (int byte = 0; byte < int(SECTOR_BYTES); ++byte) {
                    kept.insert(placeOf(piece.page * spp + f.sector, byte));
                }
                for (int capacity = 21; capacity < 25; ++capacity) {
                    kept.insert(placeOf(area.copies[0].buildPage * spp + area.copies[0].startSector, capacity));
                }
            }
            const bool keptOnly = base.copies == 1 && keptByOneCopy(f, base.chipSet) &&
                                  std::all_of(found.begin(), found.end(),
                                              [&](const std::string& place) { return kept.count(place) != 0; });
            EXPECT_TRUE(found.empty() || keptOnly) << ::testing::PrintToString(found);
            copySparse(built, device);
        }
        std::printf("forged bytes: %s %s, %d copies: %d refused, %d taken\n", base.chipSet, base.name, base.copies,
                    refused, taken);
    }
}

// The sectors of an index record's image, the first of its page's.
constexpr int kRecordSectors = 4;

// Index records forged whole, each with its checks right, on devices of the
// chip sets whose firmware finds its copies through them: copy J's record
// replaced by copy K's, page for page with its duplicate on triple-level-cell
// flash (two records lead to K, none to J); two copies' records exchanged;
// the last copy's record with its magic forged. User and login runs refuse
// each with the flash byte for byte as it was; put back, the device is
// taken. One plane, block mode and both triple-level-cell page patterns,
// with two and three copies.
class EngineForgedRecords : public ::testing::TestWithParam<const char*> {};

TEST_P(EngineForgedRecords, DuplicatedExchangedAndForgedRecordsAreRefused)
{
    const std::string chipSet = GetParam();
    const struct Layout {
        const char* name;
        int priority;
        Keys flash;
    } layouts[] = {{"OnePlane", 1, SMALL_FLASH}, {"BlockMode", 0, SMALL_FLASH}, {"Tlc192", 1, TLC_192_FLASH},
                   {"Tlc94", 1, SMALL_TLC}};
    for (const Layout& layout : layouts) {
        for (const int copies : {2, 3}) {
            SCOPED_TRACE(std::string(layout.name) + " with " + std::to_string(copies) + " copies");
            const std::string folder = makeDevice(std::string("Records") + GetParam() + layout.name +
                                                      std::to_string(copies),
                                                  GetParam(), layout.flash);
            LowFormatStation station(GetParam(), copies);
            ASSERT_EQ(factoryRun(folder, -1, layout.priority, nullptr, true), "StateBuildOk");
            system_area::SystemArea area = system_area::read(folder);
            ASSERT_EQ(area.problems, std::vector<std::string>{});
            ASSERT_EQ(area.copies.size(), size_t(copies));
            std::sort(area.copies.begin(), area.copies.end(),
                      [](const system_area::Copy& a, const system_area::Copy& b) { return a.tablePage < b.tablePage; });
            const int spp = test_support::FlashContent(folder).sectorsPerPage();
            // Each copy's record pages (the step page's and its duplicate) and image.
            std::vector<std::vector<int64_t>> pages;
            std::vector<test_support::FlashContent::Records> images;
            {
                test_support::FlashContent flash(folder);
                for (const system_area::Copy& copy : area.copies) {
                    ASSERT_FALSE(copy.indexRecords.empty());
                    pages.push_back(copy.indexRecords);
                    images.push_back(flash.read(copy.indexRecords.front() * spp, kRecordSectors));
                }
            }
            // Copy j's records made to hold `image`.
            const auto lay = [&](size_t j, const test_support::FlashContent::Records& image) {
                test_support::FlashContent flash(folder);
                for (const int64_t page : pages[j]) {
                    ASSERT_TRUE(flash.write(page * spp, image));
                }
            };
            struct RecordForgery {
                std::string what;
                std::vector<std::pair<size_t, test_support::FlashContent::Records>> laid;
            };
            std::vector<RecordForgery> forgeries;
            const size_t n = size_t(copies);
            for (size_t j = 0; j < n; ++j) {
                forgeries.push_back({"copy " + std::to_string(j) + "'s record duplicated from copy " +
                                         std::to_string((j + 1) % n) + "'s",
                                     {{j, images[(j + 1) % n]}}});
                for (size_t k = j + 1; k < n; ++k) {
                    forgeries.push_back({"the records of copies " + std::to_string(j) + " and " + std::to_string(k) +
                                             " exchanged",
                                         {{j, images[k]}, {k, images[j]}}});
                }
            }
            // Laid by the same change of each of its sectors.
            test_support::FlashContent::Records forged;
            {
                test_support::FlashContent flash(folder);
                for (int s = 0; s < kRecordSectors; ++s) {
                    ASSERT_TRUE(flash.change(pages[n - 1].front() * spp + s, [](uint8_t* r) {
                        r[2] ^= 0x01;
                        sealRecord(r);
                    }));
                }
                forged = flash.read(pages[n - 1].front() * spp, kRecordSectors);
            }
            lay(n - 1, images[n - 1]);
            forgeries.push_back({"the last copy's record's magic forged, its checks made right", {{n - 1, forged}}});
            for (const RecordForgery& forgery : forgeries) {
                SCOPED_TRACE(forgery.what);
                for (const auto& [j, image] : forgery.laid) {
                    lay(j, image);
                }
                for (const _FUNCTION_T function : {FUNCTION_USER, FUNCTION_LOGIN}) {
                    const uint64_t before = flashDigest(folder);
                    const Verdict verdict = plugInto(function, folder);
                    EXPECT_EQ(verdict.code, 0x803B) << verdict.cause;
                    EXPECT_NE(verdict.cause.find("index record"), std::string::npos) << verdict.cause;
                    EXPECT_EQ(flashDigest(folder), before);
                }
                for (const auto& [j, image] : forgery.laid) {
                    lay(j, images[j]);
                }
            }
            EXPECT_EQ(plugInto(FUNCTION_USER, folder).code, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ChipSets, EngineForgedRecords, ::testing::Values("6716V31", "6716V32", "6726"),
                         [](const ::testing::TestParamInfo<const char*>& test) { return std::string("V") + test.param; });

INSTANTIATE_TEST_SUITE_P(ChipSets, EngineForgedByte, ::testing::Values("6716", "6716V31", "6716V32", "6726", "6605"),
                         [](const ::testing::TestParamInfo<const char*>& test) { return std::string("V") + test.param; });

}  // namespace
