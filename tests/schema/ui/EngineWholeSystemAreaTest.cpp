// User and login runs take a device only when what its controller reads at
// start is whole: every copy of the system area its step pages and index
// records lead to, the index records and the index tables of its block set,
// the copies agreeing in what the factory wrote. A factory run cut anywhere
// from copy 1 to the index tables, a produced device with one piece erased
// or changed, and a user run cut in copy 1 leave devices both runs refuse at
// their plug with 0x803B naming the first such piece on one line, their
// flash byte for byte as it was; every device a factory or user run built is
// taken. Per chip set with these structures, the places read by the test's
// own reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EngineHarness.h"
#include "LowFormatRoad.h"
#include "core/CeilDivide.h"
#include "support/DeviceIni.h"
#include "support/FlashContent.h"
#include "support/SystemAreaReader.h"
#include "support/Waits.h"
#include "usb/cfg/CodeCtrlLayout.h"
#include "usb/cfg/CodeFactory.h"

namespace {

using namespace engine_test;

// Of the 1 Gbit part.
constexpr int64_t PAGES_PER_BLOCK = 64;
constexpr int SECTORS_PER_PAGE = 4;

std::string placeOf(int64_t page)
{
    return "block " + std::to_string(page / PAGES_PER_BLOCK) + " page " + std::to_string(page % PAGES_PER_BLOCK);
}

std::string copyName(const system_area::Copy& copy)
{
    return "the copy of the system area at " + placeOf(copy.tablePage);
}

// How a refusal names a copy that differs from the booted one.
std::string differsFromBooted(const system_area::Copy& copy, const system_area::Copy& booted, const std::string& field)
{
    return copyName(copy) + " differs from " + copyName(booted) + ", which the device booted, in " + field;
}

// Both runs refuse the device at its plug with 0x803B, a cause of one line
// that names `piece`, and leave its flash as it was.
void expectRefused(const std::string& folder, const std::string& piece)
{
    for (const _FUNCTION_T function : {FUNCTION_USER, FUNCTION_LOGIN}) {
        SCOPED_TRACE(function == FUNCTION_USER ? "user run" : "login run");
        const uint64_t before = flashDigest(folder);
        const Verdict verdict = plugInto(function, folder);
        EXPECT_EQ(verdict.code, 0x803B) << verdict.cause;
        EXPECT_NE(verdict.cause.find(piece), std::string::npos) << verdict.cause;
        EXPECT_EQ(verdict.cause.find('\n'), std::string::npos) << verdict.cause;
        EXPECT_EQ(flashDigest(folder), before);
    }
}

void expectTaken(const std::string& folder)
{
    for (const _FUNCTION_T function : {FUNCTION_USER, FUNCTION_LOGIN}) {
        SCOPED_TRACE(function == FUNCTION_USER ? "user run" : "login run");
        const Verdict verdict = plugInto(function, folder);
        EXPECT_EQ(verdict.code, 0) << verdict.cause;
    }
}

// A user run that keeps the device's layout; the state it ends in, and the
// cause of a failure in `cause`.
std::string userRun(const std::string& folder, std::string* cause = nullptr)
{
    Engine user(1, FUNCTION_USER);
    EXPECT_TRUE(user.ui().waitLayerReady());
    std::string error;
    EXPECT_EQ(user.hub().plug(0, folder, &error), 0) << error;
    EXPECT_TRUE(user.waitState(0, "StateWait")) << user.stateOf(0) << " " << user.ui().lastCause(0);
    Sptr<ConfigInfo> settings = encryptedSettings(user, 1);
    settings->setRealCapacity(user.slot(0)->getConfigInfo()->getRealCapacity());
    user.start(0, settings);
    const std::string state = user.waitRunEnded(0);
    // The failure's report comes after the state.
    if (cause != nullptr && state == "StateError") {
        EXPECT_NE(user.ui().waitLastSignal(0, UI_SIG_STATUS), -1);
        *cause = user.ui().lastCause(0);
    }
    EXPECT_EQ(user.hub().unplug(0), 0);
    return state;
}

// The same with `page` refusing its program.
template <class Run>
std::string failingAt(const std::string& folder, int64_t page, Run run)
{
    const test_support::DeviceKeys clean = test_support::readDeviceIni(folder);
    test_support::writeDeviceIni(folder, clean, test_support::faultRule("ProgramFailPages=" + std::to_string(page)));
    const std::string state = run();
    test_support::writeDeviceIni(folder, clean);
    return state;
}

// The device as the reader finds it: no problem, two copies in the order of
// their pages, index tables.
system_area::SystemArea readWhole(const std::string& folder)
{
    system_area::SystemArea area = system_area::read(folder);
    EXPECT_EQ(area.problems, std::vector<std::string>{});
    EXPECT_EQ(area.copies.size(), 2u);
    EXPECT_FALSE(area.indexTables.empty());
    std::sort(area.copies.begin(), area.copies.end(),
              [](const system_area::Copy& a, const system_area::Copy& b) { return a.tablePage < b.tablePage; });
    return area;
}

bool isIndexPointer(const std::string& chipSet) { return chipSet != "6716" && chipSet != "6605"; }

class EngineWholeSystemArea : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        m_folder = makeDevice(std::string("Whole") + GetParam() + ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                              GetParam(), ONE_GBIT_FLASH);
        m_station.emplace(GetParam(), 2);
        ASSERT_EQ(factoryRun(m_folder), "StateBuildOk");
        m_area = readWhole(m_folder);
        ASSERT_EQ(m_area.copies.size(), 2u);
        ASSERT_FALSE(m_area.indexTables.empty());
    }

    std::string m_folder;
    std::optional<LowFormatStation> m_station;
    system_area::SystemArea m_area;
};

struct Cut {
    std::string piece;
    int64_t page;
    std::string named;  // what the refusal names
};

// A factory run formatting the device again ends at the page that refuses
// its program, anywhere from copy 1's index record to a level-2 index table.
TEST_P(EngineWholeSystemArea, FactoryRunsCutFromCopy1ToTheIndexTablesAreRefused)
{
    expectTaken(m_folder);
    const system_area::Copy& copy1 = m_area.copies[1];
    const system_area::IndexTables& tables = m_area.indexTables[0];
    ASSERT_FALSE(copy1.codePages.empty());
    ASSERT_FALSE(copy1.pageBitmapPages.empty());
    ASSERT_FALSE(tables.level2Pages.empty());
    const std::string noIndexTables = "no level-1 index table of block set 0 is on the flash";
    std::vector<Cut> cuts;
    if (isIndexPointer(GetParam())) {
        ASSERT_FALSE(copy1.indexRecords.empty());
        cuts.push_back({"copy 1's index record", copy1.indexRecords[0], noIndexTables});
    }
    // Index-pointer firmware has the record of copy 1 written first.
    cuts.push_back({"copy 1's table", copy1.tablePage,
                    isIndexPointer(GetParam()) ? "the index record at " + placeOf(copy1.indexRecords.at(0)) +
                                                     " names page " + std::to_string(copy1.tablePage) +
                                                     ", where no table stands"
                                               : noIndexTables});
    if (copy1.codeIndexPage >= 0) {
        cuts.push_back({"copy 1's external-code index", copy1.codeIndexPage,
                        copyName(copy1) + " is not whole: the external-code index lists no code page"});
    }
    cuts.push_back({"copy 1's first code page", copy1.codePages[0], copyName(copy1) + " is not whole: "});
    cuts.push_back({"copy 1's flag table", copy1.flagPage,
                    copyName(copy1) + " is not whole: the flag table at " + placeOf(copy1.flagPage) + " is erased"});
    cuts.push_back({"copy 1's build information", copy1.buildPage,
                    copyName(copy1) + " is not whole: the build information at " + placeOf(copy1.buildPage) +
                        " is erased"});
    // A page bitmap page that reads all 0xFF may be one marking every page
    // it covers unusable: the flag table, which repeats its bits of its own
    // blocks, tells.
    cuts.push_back({"copy 1's page bitmap", copy1.pageBitmapPages[0],
                    "the flag table of " + copyName(copy1) + " does not repeat its page bitmap's bits"});
    cuts.push_back({"the level-1 index table", tables.level1Page, noIndexTables});
    cuts.push_back({"a level-2 index table", tables.level2Pages[0],
                    "names a level-2 table in block " + std::to_string(tables.level2Blocks[0]) +
                        ", which is not on the flash"});
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.piece);
        EXPECT_EQ(failingAt(m_folder, cut.page, [&] { return factoryRun(m_folder, 3); }), "StateError");
        expectRefused(m_folder, cut.named);
    }
    // Built again, the device is taken.
    ASSERT_EQ(factoryRun(m_folder, 3), "StateBuildOk");
    expectTaken(m_folder);
}

// One page of a produced device damaged: erased, or one sector's data changed.
struct Damage {
    std::string piece;
    int64_t page;
    int sector;  // of the page to change; -1: the page is erased
    std::function<void(uint8_t* data)> edit;
    std::string named;
};

void inflict(const std::string& folder, const Damage& damage)
{
    test_support::FlashContent flash(folder);
    ASSERT_TRUE(flash.ok()) << flash.error();
    const int64_t first = damage.page * SECTORS_PER_PAGE;
    ASSERT_TRUE(damage.sector < 0 ? flash.erase(first, SECTORS_PER_PAGE)
                                  : flash.change(first + damage.sector, damage.edit));
}

// Each damage on its own is refused by both runs; put back as it was, the
// device is taken again.
void expectEachRefused(const std::string& folder, const std::vector<Damage>& damages)
{
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.piece);
        test_support::FlashContent::Records kept;
        {
            test_support::FlashContent flash(folder);
            ASSERT_TRUE(flash.ok()) << flash.error();
            kept = flash.read(damage.page * SECTORS_PER_PAGE, SECTORS_PER_PAGE);
        }
        inflict(folder, damage);
        expectRefused(folder, damage.named);
        test_support::FlashContent flash(folder);
        ASSERT_TRUE(flash.write(damage.page * SECTORS_PER_PAGE, kept));
    }
    expectTaken(folder);
}

// How a refusal names copy `lost` of `chipSet` once its table is lost: the
// index record that leads to it, or, on firmware that finds its copies on the
// step pages, its step page, what it `holds`, with the copy's code after it
// and where it lies from the copies found (`besides`).
std::string lostTable(const std::string& chipSet, const system_area::Copy& lost, const std::string& besides,
                      const std::string& holds = "holds no sound table")
{
    if (isIndexPointer(chipSet)) {
        return "the index record at " + placeOf(lost.indexRecords.at(0)) + " names page " +
               std::to_string(lost.tablePage) + ", where no table stands";
    }
    return "the step page at " + placeOf(lost.tablePage) + " " + holds + " but a copy's code follows it, " + besides;
}

// A produced device whose level-1 index table or an index record is erased,
// copy 0's table lost, or one of whose copies differs in what the factory wrote, is refused; put
// back as it was, it is taken again.
TEST_P(EngineWholeSystemArea, AProducedDeviceWithOnePieceErasedOrChangedIsRefused)
{
    const system_area::Copy& copy0 = m_area.copies[0];
    const system_area::Copy& copy1 = m_area.copies[1];
    std::vector<Damage> damages = {
        {"the level-1 index table erased", m_area.indexTables[0].level1Page, -1, {},
         "no level-1 index table of block set 0 is on the flash"},
        // A total capacity of 262,144 sectors read as 262,151.
        {"a build-information count changed in copy 1", copy1.buildPage, copy1.startSector,
         [](uint8_t* build) { build[29] += 7; },
         differsFromBooted(copy1, copy0, "byte 29 of its build information")},
        {"a page-bitmap bit changed in copy 1", copy1.pageBitmapPages[0], copy1.startSector,
         [](uint8_t* bitmap) { bitmap[511] ^= 0x80; }, differsFromBooted(copy1, copy0, "byte 511 of its page bitmap")},
        {"copy 1's flash record changed, its checksum made right", copy1.tablePage, copy1.startSector,
         [](uint8_t* table) {
             table[0x0C + 13] ^= 1;
             seal(table);
         },
         differsFromBooted(copy1, copy0, "byte 13 of its flash record")},
        // Two words of a piece changed alike keep its seal.
        {"two bytes of copy 1's code changed", copy1.codePages.at(0), copy1.startSector,
         [](uint8_t* code) {
             code[100] ^= 0x10;
             code[104] ^= 0x10;
         },
         differsFromBooted(copy1, copy0, "byte 100 of its code")},
        // Zeros read clean but are no table, as an erased page is none: the
        // rest of copy 0 is left behind.
        {"copy 0's table zeroed", copy0.tablePage, copy0.startSector, [](uint8_t* table) { std::fill_n(table, 512, 0); },
         lostTable(GetParam(), copy0, "before " + copyName(copy1))},
        {"copy 0's table erased", copy0.tablePage, -1, {}, lostTable(GetParam(), copy0, "before " + copyName(copy1))},
        // A sound table, which the firmware takes for none there.
        {"copy 1's table naming the next block as its own, its checksum made right", copy1.tablePage,
         copy1.startSector,
         [chipSet = std::string(GetParam())](uint8_t* table) {
             table[spotsOf(chipSet).code + (chipSet == "6605" ? 8 : 11)] += 1;
             seal(table);
         },
         lostTable(GetParam(), copy1, "after " + copyName(copy0), "holds a table naming another page")},
        // The last copy is no copy lost whole: the rest of it is there.
        {"copy 1's table signature changed, its checksum made right", copy1.tablePage, copy1.startSector,
         [](uint8_t* table) {
             table[3] ^= 0xFF;
             seal(table);
         },
         lostTable(GetParam(), copy1, "after " + copyName(copy0))},
        // The set's last data block dropped from its level-2 table.
        {"a level-2 index table listing a data block fewer", m_area.indexTables[0].level2Pages.at(0), copy0.startSector,
         [](uint8_t* level2) {
             int last = 0;
             while (last + 1 < 256 && (level2[2 * (last + 1)] | level2[2 * (last + 1) + 1]) != 0) {
                 ++last;
             }
             level2[2 * last] = level2[2 * last + 1] = 0;
         },
         "and its level-2 tables list " + std::to_string(m_area.copies[0].setBlocks.at(0) - 1) +
             " data blocks, the configuration table " + std::to_string(m_area.copies[0].setBlocks.at(0))},
    };
    if (isIndexPointer(GetParam())) {
        ASSERT_FALSE(copy0.indexRecords.empty());
        const int64_t record = copy0.indexRecords[0];
        // The firmware passes over either to copy 1's: copy 0, whole where
        // the layout lays it, is lost to it.
        damages.push_back({"copy 0's index record erased", record, -1, {},
                           copyName(copy0) + " has no index record leading to it: the one at " + placeOf(record) +
                               " is erased"});
        damages.push_back({"copy 0's index record's magic changed, its checks made right", record, 0,
                           [](uint8_t* r) {
                               r[2] ^= 0x01;
                               sealRecord(r);
                           },
                           copyName(copy0) + " has no index record leading to it: the one at " + placeOf(record) +
                               " holds no sound record, differing in byte 2 from the one the layout gives it"});
    }
    expectEachRefused(m_folder, damages);
}

// Table byte `at`, found `was`, made `value`, the checksum made right.
std::function<void(uint8_t*)> tableByte(int at, uint8_t was, uint8_t value)
{
    return [=](uint8_t* table) {
        EXPECT_EQ(table[at], was) << "table byte " << at;
        table[at] = value;
        seal(table);
    };
}

std::function<void(uint8_t*)> flipTableBits(int at, uint8_t bits)
{
    return [=](uint8_t* table) {
        table[at] ^= bits;
        seal(table);
    };
}

std::function<void(uint8_t*)> byteSet(int at, uint8_t value)
{
    return [=](uint8_t* sector) { sector[at] = value; };
}

std::string strayBuildByte(const system_area::Copy& copy, int at)
{
    return copyName(copy) + " is not whole: the build information at " + placeOf(copy.buildPage) + " holds byte " +
           std::to_string(at) + " where its record leaves zeros";
}

// Damage that reads clean, a table byte changed with its checksum made
// right or a build-information byte changed, is refused: a copy naming
// another place than where it lies, a build information holding bytes its
// record leaves zero, copies that differ in any byte the factory writes
// alike, the booted copy's too.
TEST_P(EngineWholeSystemArea, AProducedDeviceChangedWhereItReadsCleanIsRefused)
{
    const system_area::Copy& copy0 = m_area.copies[0];
    const system_area::Copy& copy1 = m_area.copies[1];
    const TableSpots spots = spotsOf(GetParam());
    std::vector<Damage> damages = {
        {"copy 1's own chip byte 0 -> 16", copy1.tablePage, copy1.startSector,
         tableByte(spots.code + spots.chip, 0, 16),
         copyName(copy1) + " names another place than where it lies in byte " + std::to_string(spots.chip) +
             " of its code-control record"},
        {"copy 1's language id 9 -> 25", copy1.tablePage, copy1.startSector,
         tableByte(spots.descriptors + spots.language, 9, 25),
         differsFromBooted(copy1, copy0, "byte " + std::to_string(spots.language) + " of its descriptors")},
        {"the password in copy 0's build information", copy0.buildPage, copy0.startSector,
         [](uint8_t* build) { build[37] ^= 0x20; }, differsFromBooted(copy1, copy0, "byte 37 of its build information")},
        {"the password's padding in copy 1's build information 0xFF", copy1.buildPage, copy1.startSector,
         byteSet(54, 0xFF), strayBuildByte(copy1, 54)},
        {"a reserved build-information byte of copy 0 0xFF", copy0.buildPage, copy0.startSector, byteSet(81, 0xFF),
         strayBuildByte(copy0, 81)},
        // Each copy carries the versions of the run that wrote it.
        {"the tool version in copy 1's build information", copy1.buildPage, copy1.startSector,
         [](uint8_t* build) { build[0] ^= 0x01; }, differsFromBooted(copy1, copy0, "byte 0 of its build information")},
        {"the code version in copy 1's build information", copy1.buildPage, copy1.startSector,
         [](uint8_t* build) { build[5] ^= 0x01; }, differsFromBooted(copy1, copy0, "byte 5 of its build information")},
    };
    if (spots.led >= 0) {
        damages.push_back({"the booted copy 0's LED byte 0 -> 16", copy0.tablePage, copy0.startSector,
                           tableByte(spots.code + spots.led, 0, 16),
                           differsFromBooted(copy1, copy0, "byte 5 of its code-control record")});
    }
    if (std::string(GetParam()) == "6605") {
        damages.push_back({"copy 1's table byte 259", copy1.tablePage, copy1.startSector, flipTableBits(259, 0x10),
                           differsFromBooted(copy1, copy0, "byte " + std::to_string(259 - spots.descriptors) +
                                                               " of its descriptors")});
    }
    expectEachRefused(m_folder, damages);
}

// Entry `n` of a table of 16-bit block numbers, high byte first.
int entryOf(const uint8_t* table, int n) { return table[2 * n] << 8 | table[2 * n + 1]; }

std::function<void(uint8_t*)> entrySet(int n, int block)
{
    return [=](uint8_t* table) {
        table[2 * n] = uint8_t(block >> 8);
        table[2 * n + 1] = uint8_t(block);
    };
}

// Index tables that list what no factory run lays out, each naming a block
// that is the set's or a byte the layout fixes otherwise, are refused: the
// tables are laid out again over the blocks they name and compared whole.
TEST_P(EngineWholeSystemArea, ProducedDevicesWithForgedIndexTablesAreRefused)
{
    const system_area::IndexTables& tables = m_area.indexTables.at(0);
    const system_area::Copy& copy0 = m_area.copies[0];
    ASSERT_GE(tables.dataBlocks.size(), 2u);
    const int64_t level2 = tables.level2Pages.at(0);
    const std::string level2Name = "the level-2 index table of block set 0 at " + placeOf(level2);
    const std::string level1Name = "the level-1 index table of block set 0 at " + placeOf(tables.level1Page);
    const int first = tables.dataBlocks[0];
    const int second = tables.dataBlocks[1];
    // The reserved list starts at byte 176 (178 on the oldest firmware).
    const int reservedAt = 176;
    ASSERT_EQ(tables.reserved.at(0) + 1, tables.reserved.at(1)) << "the test takes the reserved blocks to follow";
    expectEachRefused(
        m_folder,
        {{"a data block past the flash", level2, copy0.startSector, entrySet(0, 0x7FF0),
          level2Name + " names block 32752 in byte 0, which the flash does not have"},
         {"a data block where copy 0's table lies", level2, copy0.startSector,
          entrySet(0, int(copy0.tablePage / PAGES_PER_BLOCK)),
          level2Name + " names block " + std::to_string(copy0.tablePage / PAGES_PER_BLOCK) + " in byte 0, which holds " +
              copyName(copy0)},
         {"a data block listed twice", level2, copy0.startSector, entrySet(1, first),
          level2Name + " names block " + std::to_string(first) + " in byte 2, which the set's tables name before"},
         {"two data blocks swapped", level2, copy0.startSector,
          [=](uint8_t* table) {
              ASSERT_EQ(entryOf(table, 0), first);
              entrySet(0, second)(table);
              entrySet(1, first)(table);
          },
          level2Name + " differs in byte " + std::to_string((first >> 8) == (second >> 8) ? 1 : 0) +
              " from the table the set's blocks lay out"},
         {"the first reserved block moved by one", tables.level1Page, copy0.startSector,
          [=](uint8_t* table) {
              ASSERT_EQ(entryOf(table + reservedAt, 0), tables.reserved[0]);
              entrySet(0, tables.reserved[0] + 1)(table + reservedAt);
          },
          level1Name + " names block " + std::to_string(tables.reserved[1]) + " in byte " +
              std::to_string(reservedAt + 2) + ", which the set's tables name before"},
         {"a byte the level-1 table leaves 0xFF set", tables.level1Page, copy0.startSector, byteSet(400, 0x00),
          level1Name + " differs in byte 400 from the table the set's blocks lay out"}});
}

// A user run on a produced device is taken again; a user run cut in copy 1
// leaves a copy the login run refuses, and the user run too. On index-pointer
// firmware, a user run cut at copy 0's table leaves an index record naming
// an erased page.
TEST_P(EngineWholeSystemArea, RunsAfterAUserRunCutInACopyRefuseTheDevice)
{
    ASSERT_EQ(userRun(m_folder), "StateBuildOk");
    expectTaken(m_folder);
    const system_area::Copy copy1 = readWhole(m_folder).copies.at(1);
    EXPECT_EQ(failingAt(m_folder, copy1.codePages.at(0), [&] { return userRun(m_folder); }), "StateError");
    expectRefused(m_folder, copyName(copy1) + " is not whole: ");
    if (!isIndexPointer(GetParam())) {
        return;
    }
    ASSERT_EQ(factoryRun(m_folder, 3), "StateBuildOk");
    const system_area::Copy copy0 = readWhole(m_folder).copies.at(0);
    EXPECT_EQ(failingAt(m_folder, copy0.tablePage, [&] { return userRun(m_folder); }), "StateError");
    expectRefused(m_folder, "names page " + std::to_string(copy0.tablePage) + ", where no table stands");
}

// The flash reads of a user run's plug, counted from 1, that read a page of
// `pages` first.
std::vector<int> firstReadsOf(const std::string& folder, const std::set<int64_t>& pages)
{
    Engine user(1, FUNCTION_USER);
    EXPECT_TRUE(user.ui().waitLayerReady());
    std::string error;
    EXPECT_EQ(user.hub().plug(0, folder, &error), 0) << error;
    EXPECT_TRUE(user.waitState(0, "StateWait")) << user.stateOf(0) << " " << user.ui().lastCause(0);
    std::vector<int> reads;
    std::set<int64_t> read;
    int n = 0;
    for (const Tessor::taval::OpRecord& op : user.hub().device(0)->opLog()) {
        if (op.kind != Tessor::taval::OpKind::Read) {
            continue;
        }
        ++n;
        const int64_t page = op.args[1] / SECTORS_PER_PAGE;
        if (pages.count(page) != 0 && read.insert(page).second) {
            reads.push_back(n);
        }
    }
    EXPECT_EQ(user.hub().unplug(0), 0);
    return reads;
}

// A read the device fails once during the plug (a transfer lost on the way)
// is asked again: the device is taken whichever first read of a page the
// plug checks fails. A read that fails every time is never answered from one
// before it: a device whose reads all fail, or with a code page that cannot
// be read, is refused.
TEST_P(EngineWholeSystemArea, AReadFailingOnceAtThePlugIsAskedAgain)
{
    const std::vector<int> reads = firstReadsOf(m_folder, system_area::pagesOf(m_area));
    ASSERT_GE(reads.size(), 20u);
    const test_support::DeviceKeys clean = test_support::readDeviceIni(m_folder);
    for (const int read : reads) {
        SCOPED_TRACE("flash read " + std::to_string(read) + " of the plug failing once");
        test_support::writeDeviceIni(m_folder, clean, test_support::faultRule("FailRead=" + std::to_string(read)));
        const Verdict verdict = plugInto(FUNCTION_USER, m_folder);
        EXPECT_EQ(verdict.code, 0) << verdict.cause;
    }
    test_support::writeDeviceIni(m_folder, clean, test_support::faultRule("FailRead=always"));
    EXPECT_EQ(plugInto(FUNCTION_USER, m_folder).code, 0x803B);
    // More bad symbols than the code corrects, at every read.
    const system_area::Copy& copy1 = m_area.copies[1];
    const int64_t code = copy1.codePages.back();
    test_support::writeDeviceIni(
        m_folder, clean,
        test_support::faultRule("ReadErrorSectors=" + std::to_string(code * SECTORS_PER_PAGE + copy1.startSector) + ":20"));
    expectRefused(m_folder, copyName(copy1) + " is not whole: 1 of its " + std::to_string(copy1.codePages.size()) +
                                " code pages are erased or unreadable, the first at " + placeOf(code));
    test_support::writeDeviceIni(m_folder, clean);
    expectTaken(m_folder);
}

// A user run whose programs of its last copy the device acknowledges and
// keeps only in its RAM (read back as written, until the run sends the
// controller its table) fails its closing check. On firmware that finds its
// copies on the step pages the device reads as one of a copy fewer, and the
// run names the copy it wrote; on firmware that finds them through their
// records, the record left names the lost table.
TEST_P(EngineWholeSystemArea, AUserRunWhoseLastCopyIsLostFailsItsClosingCheck)
{
    const system_area::Copy& last = m_area.copies.back();
    std::string lost = std::to_string(last.tablePage) + "-" + std::to_string(last.buildPage);
    for (const int64_t page : last.pageBitmapPages) {
        lost += "," + std::to_string(page);
    }
    const test_support::DeviceKeys clean = test_support::readDeviceIni(m_folder);
    test_support::writeDeviceIni(m_folder, clean, test_support::faultRule("LostPages=" + lost));
    std::string cause;
    EXPECT_EQ(userRun(m_folder, &cause), "StateError");
    test_support::writeDeviceIni(m_folder, clean);
    EXPECT_NE(cause.find(isIndexPointer(GetParam())
                             ? "names page " + std::to_string(last.tablePage) + ", where no table stands"
                             : copyName(last) + ", which the run wrote, is not on the flash"),
              std::string::npos)
        << cause;
}

class EngineWholeSystemAreaOneCopy : public ::testing::TestWithParam<const char*> {};

// Where a chip set's code-control record keeps block set 0's sectors a page.
int setSectorsByte(const std::string& chipSet)
{
    return chipSet == "6716" ? 91 : chipSet == "6605" ? 60 : 111;
}

// Where a chip set's code-control record repeats the system area's start sector.
int systemStartByte(const std::string& chipSet) { return chipSet == "6605" ? 13 : setSectorsByte(chipSet) - 46; }

// Bytes of the code-control record the low format fixes from the flash and
// the copy's places, each forged alike in every copy: the copies agree and
// only the flash tells them wrong.
std::vector<std::pair<std::string, int>> layoutFixedBytes(const std::string& chipSet)
{
    return {
        {"the system area's start sector as the record repeats it", systemStartByte(chipSet)},
        {"the system area's start sector as the record repeats it a second time", setSectorsByte(chipSet) - 10},
        // Block set 4 is none on these devices.
        {"an unused block set's start sector", setSectorsByte(chipSet) - 1},
        // Bit 6 of the second switch byte, which no road sets.
        {"a reserved switch bit", 1},
        {"the flag table's bytes a block", setSectorsByte(chipSet) - 8},
        {"the flag table's blocks a sector", setSectorsByte(chipSet) - 7},
        // The 6605 keeps the page bitmap's flag length there.
        {"the flag table's bitmap length", systemStartByte(chipSet) + 2},
    };
}

TEST_P(EngineWholeSystemArea, ACodeControlByteTheLayoutFixesForgedInEveryCopyIsRefused)
{
    const int code = spotsOf(GetParam()).code;
    for (const auto& [field, at] : layoutFixedBytes(GetParam())) {
        SCOPED_TRACE(field);
        std::vector<test_support::FlashContent::Records> kept;
        {
            test_support::FlashContent flash(m_folder);
            ASSERT_TRUE(flash.ok()) << flash.error();
            for (const system_area::Copy& copy : m_area.copies) {
                const int64_t table = copy.tablePage * SECTORS_PER_PAGE + copy.startSector;
                kept.push_back(flash.read(table, 1));
                ASSERT_TRUE(flash.change(table, flipTableBits(code + at, 0x40)));
            }
        }
        expectRefused(m_folder, copyName(m_area.copies[0]) + ", which the device booted, does not fit the flash: byte " +
                                    std::to_string(at) + " of its code-control record is ");
        test_support::FlashContent flash(m_folder);
        for (size_t i = 0; i < m_area.copies.size(); ++i) {
            ASSERT_TRUE(flash.write(m_area.copies[i].tablePage * SECTORS_PER_PAGE + m_area.copies[i].startSector, kept[i]));
        }
    }
    expectTaken(m_folder);
}

// A device with one copy of its system area has no other copy to tell what
// a damaged piece should hold: each piece is checked on its own, its flash
// record against the flash the station identified.
TEST_P(EngineWholeSystemAreaOneCopy, AOneCopyDeviceWithOnePieceErasedOrChangedIsRefused)
{
    const std::string folder = makeDevice(std::string("OneCopy") + GetParam(), GetParam(), ONE_GBIT_FLASH);
    LowFormatStation station(GetParam(), 1);
    ASSERT_EQ(factoryRun(folder), "StateBuildOk");
    const system_area::SystemArea area = system_area::read(folder);
    EXPECT_EQ(area.problems, std::vector<std::string>{});
    ASSERT_EQ(area.copies.size(), 1u);
    const system_area::Copy& copy = area.copies[0];
    ASSERT_GE(copy.codePages.size(), 2u);
    const int64_t code = copy.codePages.back();
    const std::string misfit = copyName(copy) + ", which the device booted, does not fit the flash: byte ";
    constexpr int kFlashRecord = 0x0C;
    std::vector<Damage> damages = {{"its last code page erased", code, -1, {},
                  copyName(copy) + " is not whole: 1 of its " + std::to_string(copy.codePages.size()) +
                      " code pages are erased or unreadable, the first at " + placeOf(code)},
                 // Read with 192 pages a block, its table lies elsewhere.
                 {"its flash record's pages per block 64 -> 192", copy.tablePage, copy.startSector,
                  tableByte(kFlashRecord + 4, 64, 192), "the table the device booted does not stand on the flash"},
                 // i2cPinSel on the 6716 family, the hardware ECC bit on the 6605.
                 {"bit 0 of its flash record's byte 2", copy.tablePage, copy.startSector,
                  flipTableBits(kFlashRecord + 2, 1), misfit + "2 of its flash record is "},
                 {"its flash record's byte 39", copy.tablePage, copy.startSector, flipTableBits(kFlashRecord + 39, 1),
                  misfit + "39 of its flash record is "},
                 // The slow-speed switch the part gives, in every chip set's code-control record.
                 {"bit 0 of its code-control record's byte 0", copy.tablePage, copy.startSector,
                  flipTableBits(spotsOf(GetParam()).code, 1), misfit + "0 of its code-control record is "},
                 {"a reserved build-information byte 0xFF", copy.buildPage, copy.startSector, byteSet(81, 0xFF),
                  strayBuildByte(copy, 81)},
                 {"a table byte no record uses", copy.tablePage, copy.startSector,
                  flipTableBits(spotsOf(GetParam()).unused, 0x01),
                  copyName(copy) + " holds data in byte " + std::to_string(spotsOf(GetParam()).unused) +
                      " of its table, which no record uses"},
                 // A user run would write its build information over its flag table.
                 {"its build-information page offset naming its flag table", copy.tablePage, copy.startSector,
                  tableByte(pageOffsetByte(GetParam()), uint8_t(copy.buildPage - copy.tablePage),
                            uint8_t(copy.flagPage - copy.tablePage)),
                  copyName(copy) + " names " + placeOf(copy.flagPage) + " for two of its pieces"},
                 // A user run would write its code in pages of as many sectors.
                 {"block set 0 given more sectors a page than the flash's", copy.tablePage, copy.startSector,
                  tableByte(spotsOf(GetParam()).code + setSectorsByte(GetParam()), SECTORS_PER_PAGE, 203),
                  copyName(copy) + " is not whole: its code-control record gives block set 0 203 sectors a page from "
                                   "sector 0, where the flash's pages hold 4"},
                 {"block set 0 given fewer sectors a page than its code fills", copy.tablePage, copy.startSector,
                  tableByte(spotsOf(GetParam()).code + setSectorsByte(GetParam()), SECTORS_PER_PAGE, 2),
                  copyName(copy) + " is not whole: its code-control record gives block set 0 2 sectors a page from "
                                   "sector 0, where its first code page at " + placeOf(copy.codePages.at(0)) +
                      " holds data in sector 2"}};
    for (const auto& [field, at] : layoutFixedBytes(GetParam())) {
        damages.push_back({field, copy.tablePage, copy.startSector, flipTableBits(spotsOf(GetParam()).code + at, 0x40),
                           misfit + std::to_string(at) + " of its code-control record is "});
    }
    // Unit 1's capacity, whose sectors a user run takes as the device's.
    const int capacity1 = unitRecordByte(GetParam()) + 0x19 + 4;
    damages.push_back({"a unit's capacity past the disk", copy.tablePage, copy.startSector,
                       flipTableBits(capacity1, 0x40),
                       copyName(copy) + ", which the device booted: its units take "});
    damages.push_back({"a unit too small for its file system", copy.tablePage, copy.startSector,
                       [=](uint8_t* table) {
                           std::fill(table + capacity1, table + capacity1 + 3, 0);
                           table[capacity1 + 3] = 47;
                           seal(table);
                       },
                       copyName(copy) + ", which the device booted: its units cannot be laid out: "});
    // The firmware would address pages of its blocks the page bitmap marks unusable.
    damages.push_back({"block set 0 given one page a block fewer", copy.tablePage, copy.startSector,
                       tableByte(spotsOf(GetParam()).code + setSectorsByte(GetParam()) + 16, PAGES_PER_BLOCK,
                                 PAGES_PER_BLOCK - 1),
                       "the configuration table gives the blocks of block set 0 63 pages each, where the page "
                       "bitmap leaves block "});
    damages.push_back({"the system area's set given one page a block fewer", copy.tablePage, copy.startSector,
                       tableByte(spotsOf(GetParam()).code + setSectorsByte(GetParam()) - 11, PAGES_PER_BLOCK - 1,
                                 PAGES_PER_BLOCK - 2),
                       copyName(copy) + ", which the device booted, gives the system area's set 63 pages a block, "
                                        "where the page bitmap leaves block "});
    // The firmware refuses a piece of its code whose seal does not hold.
    if (std::string(GetParam()) != "6605") {
        const int64_t first = copy.codePages.at(0);
        damages.push_back({"a byte of its code's first piece changed, its seal left", first, 1,
                           [](uint8_t* sector) { sector[16] ^= 0x01; },
                           copyName(copy) + " is not whole: piece 0 of its code, from " + placeOf(first) +
                               ", does not end in the word it is sealed with"});
        // A piece fills whole pages of its own.
        const size_t stride = size_t(Tessor::ceilDivide(Tessor::usb::CodeFactory::sectorsPerPiece(), SECTORS_PER_PAGE));
        const size_t lastPiece = copy.codePages.size() / stride - 1;
        ASSERT_GT(lastPiece, 0u) << "the code has one piece";
        const int64_t last = copy.codePages.at(lastPiece * stride);
        damages.push_back({"a byte of its code's last piece changed, its seal left", last, 1,
                           [](uint8_t* sector) { sector[16] ^= 0x01; },
                           copyName(copy) + " is not whole: piece " + std::to_string(lastPiece) + " of its code, from " +
                               placeOf(last) + ", does not end in the word it is sealed with"});
    }
    // The firmware passes over it, and no other record leads to a copy.
    if (isIndexPointer(GetParam())) {
        const int64_t record = copy.indexRecords.at(0);
        damages.push_back({"its index record's magic changed, its checks made right", record, 0,
                           [](uint8_t* r) {
                               r[2] ^= 0x01;
                               sealRecord(r);
                           },
                           copyName(copy) + " has no index record leading to it: the one at " + placeOf(record) +
                               " holds no sound record"});
    }
    expectEachRefused(folder, damages);
}

// A copy naming a place no run lays out for it, where no page bitmap tells
// it wrong: its flag table after its build information, where a user run
// would write it.
TEST_P(EngineWholeSystemAreaOneCopy, ABlockModeCopyNamingAPlaceNoRunLaysOutIsRefused)
{
    const std::string folder = makeDevice(std::string("BlockModePlaces") + GetParam(), GetParam(), ONE_GBIT_FLASH);
    LowFormatStation station(GetParam(), 1);
    ASSERT_EQ(factoryRun(folder, -1, 0), "StateBuildOk");
    const system_area::SystemArea area = system_area::read(folder);
    EXPECT_EQ(area.problems, std::vector<std::string>{});
    ASSERT_EQ(area.copies.size(), 1u);
    const system_area::Copy& copy = area.copies[0];
    ASSERT_TRUE(copy.pageBitmapPages.empty());
    const int code = spotsOf(GetParam()).code;
    const int flagByte = systemStartByte(GetParam()) - 2;
    const int64_t blockStart = copy.tablePage - copy.tablePage % PAGES_PER_BLOCK;
    const int64_t pastBuild = copy.buildPage + 1;
    expectEachRefused(
        folder,
        {{"its flag table named after its build information", copy.tablePage, copy.startSector,
          tableByte(code + flagByte, uint8_t(copy.flagPage - blockStart), uint8_t(pastBuild - blockStart)),
          copyName(copy) + " names " + placeOf(pastBuild) +
              " for a piece that does not lie between its table and its build information"}});
}

class EngineWholeSystemAreaTaken : public ::testing::TestWithParam<Built> {};

// The copies of one run hold the same bytes but those naming their own
// places and the flag table, which repeats the page bitmap's bits of each
// copy's blocks: the same table, build information (its time too, taken
// once per run), code and page bitmap.
void expectCopiesAgree(const system_area::SystemArea& area)
{
    for (size_t i = 1; i < area.copies.size(); ++i) {
        const system_area::Copy& copy = area.copies[i];
        const system_area::Copy& first = area.copies[0];
        SCOPED_TRACE(copyName(copy));
        EXPECT_EQ(system_area::placeFreeTable(area, copy), system_area::placeFreeTable(area, first));
        EXPECT_EQ(copy.build, first.build);
        EXPECT_EQ(copy.code, first.code);
        EXPECT_EQ(copy.pageBitmap, first.pageBitmap);
    }
}

// No needless refusal: what a factory run builds, and what a user run
// builds on it, both runs take, and the test's reader finds whole, its
// copies alike.
TEST_P(EngineWholeSystemAreaTaken, EveryDeviceAFactoryOrUserRunBuiltIsTaken)
{
    const Built& built = GetParam();
    const std::string folder = makeDevice(std::string("Taken") + built.chipSet + built.flashName +
                                              std::to_string(built.copies) + std::to_string(built.priority),
                                          built.chipSet, built.flash);
    LowFormatStation station(built.chipSet, built.copies);
    // Every copy carries the one number the run takes.
    FactoryTold told;
    ASSERT_EQ(factoryRun(folder, -1, built.priority, &told), "StateBuildOk");
    EXPECT_EQ(told.serialsTaken, 1);
    uint32_t configured = 0;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "as the factory built it" : "as a user run built it");
        const system_area::SystemArea area = system_area::read(folder);
        EXPECT_EQ(area.problems, std::vector<std::string>{});
        ASSERT_EQ(area.copies.size(), size_t(built.copies));
        expectCopiesAgree(area);
        expectTaken(folder);
        if (run == 0) {
            configured = area.copies[0].buildRecord.configCapacity;
            ASSERT_EQ(userRunAsStation(folder), "StateBuildOk");
        } else {
            // The station configures none; the user run's settings, read
            // from the device, count its units.
            EXPECT_EQ(area.copies[0].buildRecord.configCapacity, configured);
        }
    }
}

// A device of a chip set on a triple-level-cell part of `realPages` real
// pages a block, with `copies` copies of its system area.
struct TlcDevice {
    const char* name;
    const char* chipSet;
    int copies;
    Keys flash;
    int64_t pagesPerBlock;
    int realPages;
    int sectorsPerPage;
    // Whether its index tables lie on pages with partners.
    bool indexTablesDuplicated = false;
};

void PrintTo(const TlcDevice& device, std::ostream* out) { *out << device.name; }

// The partner a page's duplicate lies on, as the part pairs its pages; -1: none.
int64_t partnerOf(const TlcDevice& device, int64_t page)
{
    const int64_t at = page % device.pagesPerBlock;
    const bool paired = device.realPages == 94 ? at >= 6 && at <= 93 && at % 3 == 0
                                               : at == 4 || at == 191 || (at >= 7 && at <= 190 && at % 3 == 1);
    if (!paired) {
        return -1;
    }
    return page - at + (at == 4 ? 1 : at == 191 ? 189 : at - 4);
}

class EngineWholeSystemAreaTlc : public ::testing::TestWithParam<TlcDevice> {};

// On triple-level-cell flash each system page but the flag table and page
// bitmap has a duplicate on its partner page where no system page lies. One
// changed (an index record's with its checksums made right, a table's
// sealed again, so each reads clean; a code page's; an index table's, on a
// device whose tables lie on pages with partners) is refused by both
// runs, naming the page and its duplicate; put back, the device is taken,
// and taken again after a user run.
TEST_P(EngineWholeSystemAreaTlc, ADuplicateThatDiffersFromItsPageIsRefused)
{
    const TlcDevice& device = GetParam();
    const std::string folder = makeDevice(std::string("TlcDuplicate") + device.name, device.chipSet, device.flash);
    LowFormatStation station(device.chipSet, device.copies);
    ASSERT_EQ(factoryRun(folder), "StateBuildOk");
    const system_area::SystemArea area = system_area::read(folder);
    ASSERT_EQ(area.problems, std::vector<std::string>{});
    ASSERT_EQ(area.copies.size(), size_t(device.copies));
    const auto place = [&](int64_t page) {
        return "block " + std::to_string(page / device.pagesPerBlock) + " page " +
               std::to_string(page % device.pagesPerBlock);
    };
    // The reader finds an index record's duplicate as a record too: the
    // records are those on the step pages, whose partners they are not.
    std::vector<int64_t> records;
    for (const system_area::Copy& copy : area.copies) {
        for (const int64_t record : copy.indexRecords) {
            if (std::none_of(copy.indexRecords.begin(), copy.indexRecords.end(),
                             [&](int64_t other) { return partnerOf(device, other) == record; })) {
                records.push_back(record);
            }
        }
    }
    std::set<int64_t> systemPages(records.begin(), records.end());
    for (const system_area::Copy& copy : area.copies) {
        systemPages.insert({copy.tablePage, copy.flagPage, copy.buildPage});
        systemPages.insert(copy.codePages.begin(), copy.codePages.end());
        systemPages.insert(copy.pageBitmapPages.begin(), copy.pageBitmapPages.end());
    }
    const auto duplicated = [&](int64_t page) {
        return partnerOf(device, page) >= 0 && systemPages.count(partnerOf(device, page)) == 0;
    };
    // The record's words keep their sum, in each of its four repeats.
    const auto recordEdit = [](uint8_t* record) {
        record[7] = uint8_t(record[7] + 4);
        const uint16_t word = uint16_t((record[8] << 8 | record[9]) - 4);
        record[8] = uint8_t(word >> 8);
        record[9] = uint8_t(word);
    };
    const auto tableEdit = [](uint8_t* table) {
        table[0x0C + 13] ^= 1;
        seal(table);
    };
    struct Change {
        std::string piece;
        int64_t page;
        int64_t copyTable;
        std::vector<int> sectors;
        std::function<void(uint8_t*)> edit;
    };
    std::vector<Change> changes;
    for (const system_area::Copy& copy : area.copies) {
        for (const int64_t record : copy.indexRecords) {
            if (std::count(records.begin(), records.end(), record) != 0 && duplicated(record)) {
                changes.push_back({"an index record's duplicate", record, copy.tablePage, {0, 1, 2, 3}, recordEdit});
            }
        }
        if (duplicated(copy.tablePage)) {
            changes.push_back({"a table's duplicate", copy.tablePage, copy.tablePage, {copy.startSector}, tableEdit});
        }
        for (const int64_t code : copy.codePages) {
            if (duplicated(code)) {
                changes.push_back({"a code page's duplicate", code, copy.tablePage, {copy.startSector},
                                   [](uint8_t* bytes) { bytes[100] ^= 0x10; }});
            }
        }
    }
    ASSERT_FALSE(changes.empty()) << "no system page of the device has a duplicate";
    for (const Change& change : changes) {
        SCOPED_TRACE(change.piece + " at " + place(change.page));
        const int64_t duplicate = partnerOf(device, change.page);
        const int64_t first = duplicate * device.sectorsPerPage;
        test_support::FlashContent::Records kept;
        {
            test_support::FlashContent flash(folder);
            ASSERT_TRUE(flash.ok()) << flash.error();
            kept = flash.read(first, device.sectorsPerPage);
            for (const int sector : change.sectors) {
                ASSERT_TRUE(flash.change(first + sector, change.edit));
            }
        }
        expectRefused(folder, "the page at " + place(change.page) + " of the copy of the system area at " +
                                  place(change.copyTable) + " and its duplicate at " + place(duplicate) +
                                  " differ in byte ");
        test_support::FlashContent flash(folder);
        ASSERT_TRUE(flash.write(first, kept));
    }
    // An index table's duplicate, a block it lists changed (the tables carry
    // no check), among the set's sectors.
    int indexTables = 0;
    for (const system_area::IndexTables& set : area.indexTables) {
        std::vector<int64_t> pages = set.level2Pages;
        pages.push_back(set.level1Page);
        for (const int64_t page : pages) {
            const int64_t duplicate = partnerOf(device, page);
            if (duplicate < 0) {
                continue;
            }
            SCOPED_TRACE("the index table at " + place(page));
            const int64_t first = duplicate * device.sectorsPerPage;
            test_support::FlashContent::Records kept;
            {
                test_support::FlashContent flash(folder);
                ASSERT_TRUE(flash.ok()) << flash.error();
                kept = flash.read(first, device.sectorsPerPage);
                int sector = -1;
                for (int s = 0; s < device.sectorsPerPage && sector < 0; ++s) {
                    const auto table = flash.read(page * device.sectorsPerPage + s, 1);
                    if (std::any_of(table.begin(), table.begin() + 512, [](uint8_t b) { return b != 0xFF; }) &&
                        table == flash.read(first + s, 1)) {
                        sector = s;
                    }
                }
                if (sector < 0 && page == set.level1Page) {
                    continue;  // a level-1 table the firmware's own command wrote, without duplicate
                }
                ASSERT_GE(sector, 0) << "the duplicate does not hold the table";
                ASSERT_TRUE(flash.change(first + sector, [](uint8_t* bytes) { bytes[1] ^= 1; }));
            }
            expectRefused(folder, "the index table at " + place(page) + " and its duplicate at " + place(duplicate) +
                                      " differ in byte 1");
            test_support::FlashContent flash(folder);
            ASSERT_TRUE(flash.write(first, kept));
            ++indexTables;
        }
    }
    EXPECT_EQ(indexTables > 0, device.indexTablesDuplicated);
    expectTaken(folder);
    // A user run writes the duplicates again as it writes their pages.
    ASSERT_EQ(userRun(folder), "StateBuildOk");
    expectTaken(folder);
}

// A triple-level-cell part of 256 pages a block (192 real) whose id the
// station's flash-chip table gives a part of 128 pages (94 real): the
// factory run addresses the flash as that part, and every erase of one of
// the device's blocks wipes two of the run's. It must not be reported
// built: it fails with the code and cause a user run's plug refuses it with.
TEST(EngineWholeSystemAreaMisdescribed, AFactoryRunOnAPartTheStationDescribesOtherwiseFails)
{
    const std::string folder =
        makeDevice("Misdescribed", "6716V31",
                   {{"Device.FlashId", TLC_94_LARGE_PAGE_FLASH_ID}, {"Device.BlocksPerChip", "256"},
                    {"Device.RealBlocksPerChip", "200"}, {"Device.PagesPerBlock", "256"},
                    {"Device.RealPagesPerBlock", "192"}, {"Device.SectorsPerPage", "16"}});
    LowFormatStation station("6716V31", 3);
    FactoryTold told;
    EXPECT_EQ(factoryRun(folder, -1, 1, &told), "StateError");
    EXPECT_NE(told.cause.find("the system area its configuration table describes is not whole: "), std::string::npos)
        << told.cause;
    const uint64_t before = flashDigest(folder);
    const Verdict verdict = plugInto(FUNCTION_USER, folder);
    EXPECT_EQ(verdict.code, 0x803B) << verdict.cause;
    EXPECT_EQ(flashDigest(folder), before);
}

const Keys TLC_94_FLASH = {{"Device.FlashId", TLC_94_LARGE_PAGE_FLASH_ID}, {"Device.BlocksPerChip", "256"},
                           {"Device.RealBlocksPerChip", "200"},           {"Device.PagesPerBlock", "128"},
                           {"Device.RealPagesPerBlock", "94"},            {"Device.SectorsPerPage", "16"}};

// The triple-level-cell part with the first four pages of every block from
// `first` on unusable.
Keys firstPagesWeakFrom(int first)
{
    Keys keys = TLC_192_FLASH;
    std::string weak;
    for (int block = first; block < 2048; ++block) {
        for (int page = 0; page < 4; ++page) {
            weak += (weak.empty() ? "" : ",") + std::to_string((block * 256 + page) * 8);
        }
    }
    keys.insert({{"Faults.WeakSectors", weak}});
    return keys;
}

// The first pages of every block past the system area's unusable: the
// index tables lie on a page with a partner, where their duplicates go.
const Keys TLC_192_FIRST_PAGES_WEAK = firstPagesWeakFrom(32);

// Devices of a chip set whose firmware finds its copies through their index
// records alone: a copy standing where the layout lays copies, or a record,
// that the layout does not lead to is refused, though the firmware would boot
// such a device as one of the copies its records lead to.
class EngineIndexedCopies : public ::testing::TestWithParam<const char*> {};

// The device in `folder` built by a factory run with `copies` copies; the
// copies in the order of their table pages.
system_area::SystemArea builtWith(const std::string& folder, const char* chipSet, int copies)
{
    LowFormatStation station(chipSet, copies);
    EXPECT_EQ(factoryRun(folder), "StateBuildOk");
    system_area::SystemArea area = system_area::read(folder);
    EXPECT_EQ(area.problems, std::vector<std::string>{});
    EXPECT_EQ(area.copies.size(), size_t(copies));
    EXPECT_FALSE(area.indexTables.empty());
    std::sort(area.copies.begin(), area.copies.end(),
              [](const system_area::Copy& a, const system_area::Copy& b) { return a.tablePage < b.tablePage; });
    return area;
}

Tessor::usb::CfgVariant indexedVariant(const std::string& chipSet)
{
    using Tessor::usb::CfgVariant;
    return chipSet == "6716V31" ? CfgVariant::V6716V31 : chipSet == "6716V32" ? CfgVariant::V6716V32 : CfgVariant::V6726;
}

// Copy `copy` (its table, code, flag table and build information, whose
// places count from its table's block) set down whole on page 0 of `block`
// too, its table naming its new place, sealed.
void setDownAgain(const std::string& folder, const std::string& chipSet, const system_area::Copy& copy, int block)
{
    test_support::FlashContent flash(folder);
    ASSERT_TRUE(flash.ok()) << flash.error();
    ASSERT_EQ(copy.tablePage % PAGES_PER_BLOCK, 0) << "the test moves a copy that stands on page 0";
    const int64_t to = int64_t(block) * PAGES_PER_BLOCK;
    const int pages = int(copy.buildPage - copy.tablePage + 1);
    ASSERT_TRUE(flash.write(to * SECTORS_PER_PAGE, flash.read(copy.tablePage * SECTORS_PER_PAGE, pages * SECTORS_PER_PAGE)));
    ASSERT_TRUE(flash.change(to * SECTORS_PER_PAGE + copy.startSector, [&](uint8_t* table) {
        uint8_t* record = table + spotsOf(chipSet).code;
        Tessor::usb::CodeCtrl code;
        (void)Tessor::usb::CodeCtrlLayout::read(indexedVariant(chipSet), code, record);  // the record's length
        code.wCfgTblBlkAddr = uint16_t(block);
        (void)Tessor::usb::CodeCtrlLayout::write(indexedVariant(chipSet), code, record);  // the record's length
        seal(table);
    }));
}

// A copy whole in the block just below the index tables of block set 0,
// beside the copies the records lead to.
TEST_P(EngineIndexedCopies, ACopyJustBelowTheIndexTablesWithNoRecordIsRefused)
{
    const std::string folder = makeDevice(std::string("BelowIndexTables") + GetParam(), GetParam(), ONE_GBIT_FLASH);
    const system_area::SystemArea area = builtWith(folder, GetParam(), 2);
    ASSERT_EQ(area.copies.size(), 2u);
    const system_area::IndexTables& tables = area.indexTables.at(0);
    const int below = std::min(*std::min_element(tables.level2Blocks.begin(), tables.level2Blocks.end()),
                               int(tables.level1Page / PAGES_PER_BLOCK)) - 1;
    ASSERT_TRUE(std::find(tables.reserved.begin(), tables.reserved.end(), below) != tables.reserved.end())
        << "block " << below << " is no reserved block";
    ASSERT_NO_FATAL_FAILURE(setDownAgain(folder, GetParam(), area.copies[1], below));
    expectRefused(folder, "the copy of the system area at " + placeOf(int64_t(below) * PAGES_PER_BLOCK) +
                              " has no index record leading to it");
}

// The last of two copies, on triple-level-cell flash whose first pages are
// unusable from block 3 on, stands on page 4 of its block; its record erased.
TEST_P(EngineIndexedCopies, ACopyWithNoRecordPastItsBlocksUnusableFirstPagesIsRefused)
{
    const std::string folder = makeDevice(std::string("FirstPagesWeak") + GetParam(), GetParam(), firstPagesWeakFrom(3));
    const system_area::SystemArea area = builtWith(folder, GetParam(), 2);
    ASSERT_EQ(area.copies.size(), 2u);
    const system_area::Copy& last = area.copies[1];
    constexpr int64_t tlcPages = 256;
    const auto place = [](int64_t page) {
        return "block " + std::to_string(page / tlcPages) + " page " + std::to_string(page % tlcPages);
    };
    ASSERT_EQ(last.tablePage % tlcPages, 4) << place(last.tablePage);
    {
        test_support::FlashContent flash(folder);
        ASSERT_TRUE(flash.ok()) << flash.error();
        for (const int64_t record : last.indexRecords) {
            ASSERT_TRUE(flash.erase(record * flash.sectorsPerPage(), flash.sectorsPerPage()));
        }
    }
    expectRefused(folder, "the copy of the system area at " + place(last.tablePage) + " has no index record leading to it");
}

// Three copies built, the last one erased whole and its record replaced by
// the middle one's: one record more than the copies, leading to a copy
// another record leads to.
TEST_P(EngineIndexedCopies, ARecordMoreThanCopiesLeadingToACopyAnotherLeadsToIsRefused)
{
    const std::string folder = makeDevice(std::string("RecordMore") + GetParam(), GetParam(), ONE_GBIT_FLASH);
    const system_area::SystemArea area = builtWith(folder, GetParam(), 3);
    ASSERT_EQ(area.copies.size(), 3u);
    const system_area::Copy& middle = area.copies[1];
    const system_area::Copy& last = area.copies[2];
    ASSERT_EQ(middle.indexRecords.size(), 1u);
    ASSERT_EQ(last.indexRecords.size(), 1u);
    {
        test_support::FlashContent flash(folder);
        ASSERT_TRUE(flash.ok()) << flash.error();
        std::vector<int64_t> pages = last.pageBitmapPages;
        for (int64_t page = last.tablePage; page <= last.buildPage; ++page) {
            pages.push_back(page);
        }
        for (const int64_t page : pages) {
            ASSERT_TRUE(flash.erase(page * SECTORS_PER_PAGE, SECTORS_PER_PAGE));
        }
        ASSERT_TRUE(flash.write(last.indexRecords[0] * SECTORS_PER_PAGE,
                                flash.read(middle.indexRecords[0] * SECTORS_PER_PAGE, SECTORS_PER_PAGE)));
    }
    expectRefused(folder, "the index record at " + placeOf(last.indexRecords[0]) + " leads to " + copyName(middle) +
                              ", as the one at " + placeOf(middle.indexRecords[0]) + " does");
}

INSTANTIATE_TEST_SUITE_P(Devices, EngineWholeSystemAreaTlc,
                         ::testing::Values(TlcDevice{"V32Tlc192", "6716V32", 3, TLC_192_FLASH, 256, 192, 8},
                                           TlcDevice{"V31Tlc94", "6716V31", 3, TLC_94_FLASH, 128, 94, 16},
                                           TlcDevice{"V6716Tlc192", "6716", 3, TLC_192_FLASH, 256, 192, 8},
                                           TlcDevice{"V32Tlc192FirstPagesWeak", "6716V32", 3, TLC_192_FIRST_PAGES_WEAK,
                                                     256, 192, 8, true}),
                         [](const ::testing::TestParamInfo<TlcDevice>& test) { return std::string(test.param.name); });

const Keys TWO_CHIPS = [] {
    Keys keys = ONE_GBIT_FLASH;
    keys.insert({"Device.Chips", "2"});
    return keys;
}();

// Four chips: two chip selects answering, each of a dual-die part.
const Keys FOUR_CHIPS = [] {
    Keys keys = ONE_GBIT_FLASH;
    keys.insert({{"Device.Chips", "4"}, {"Device.ChipsAnswering", "2"}});
    return keys;
}();

// Bad blocks where the system area, the reserved blocks, the index tables
// and the data blocks lie; blocks 0 and 1 bad leave the scan's block bitmap
// block 2, on whose step pages no index record goes.
Keys withBadBlocks(Keys keys, const char* blocks)
{
    keys.insert({"Faults.BadBlocks", blocks});
    return keys;
}

const Keys BAD_BLOCKS = withBadBlocks(ONE_GBIT_FLASH, "0,1,3,9,30,31,200,513,777,1000");
const Keys TWO_CHIPS_BAD_BLOCKS = withBadBlocks(TWO_CHIPS, "2,17,40,41,600,1025,1030,1500,2040");

std::vector<Built> builtDevices()
{
    std::vector<Built> devices;
    for (const char* chipSet : {"6716", "6716V31", "6716V32", "6726", "6605"}) {
        devices.push_back({chipSet, 2, 0, "", ONE_GBIT_FLASH});
        devices.push_back({chipSet, 1, 1, "", ONE_GBIT_FLASH});
        devices.push_back({chipSet, 3, 1, "", ONE_GBIT_FLASH});
        devices.push_back({chipSet, 2, 0, "TwoChips", TWO_CHIPS});
        devices.push_back({chipSet, 3, 0, "FourChips", FOUR_CHIPS});
        devices.push_back({chipSet, 2, 1, "Tlc", TLC_192_FLASH});
        devices.push_back({chipSet, 1, 0, "Tlc", TLC_192_FLASH});
        devices.push_back({chipSet, 3, 1, "Tlc94", TLC_94_FLASH});
        devices.push_back({chipSet, 1, 1, "FourChips", FOUR_CHIPS});
        devices.push_back({chipSet, 2, 1, "BadBlocks", BAD_BLOCKS});
        devices.push_back({chipSet, 3, 0, "TwoChipsBadBlocks", TWO_CHIPS_BAD_BLOCKS});
    }
    return devices;
}

INSTANTIATE_TEST_SUITE_P(Devices, EngineWholeSystemAreaTaken, ::testing::ValuesIn(builtDevices()),
                         [](const ::testing::TestParamInfo<Built>& test) {
                             return std::string("V") + test.param.chipSet + test.param.flashName +
                                    (test.param.priority == 0 ? "BlockMode" : "OnePlane") +
                                    std::to_string(test.param.copies) + "Copies";
                         });

const auto kChipSetName = [](const ::testing::TestParamInfo<const char*>& test) {
    return std::string("V") + test.param;
};

INSTANTIATE_TEST_SUITE_P(ChipSets, EngineWholeSystemArea,
                         ::testing::Values("6716", "6716V31", "6716V32", "6726", "6605"), kChipSetName);

INSTANTIATE_TEST_SUITE_P(ChipSets, EngineIndexedCopies, ::testing::Values("6716V31", "6716V32", "6726"), kChipSetName);

INSTANTIATE_TEST_SUITE_P(ChipSets, EngineWholeSystemAreaOneCopy,
                         ::testing::Values("6716", "6716V31", "6716V32", "6726", "6605"), kChipSetName);

}  // namespace
