// A factory run builds the same system area on a flash whatever the flash
// held before: per chip set, on triple-level-cell flash, in block mode, on
// two and four chips and with one to three copies, a run on each earlier
// life of the flash (built by a factory run, with another copy count, in
// the other plane layout, by another controller variant, with a byte of
// its table changed and its checksum made right) leaves every copy, index
// record and index table byte for byte as the run on the fresh flash
// leaves them, but for what differs from run to run by design. Each side
// read by the test's own reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineHarness.h"
#include "LowFormatRoad.h"
#include "support/DeviceIni.h"
#include "support/FlashContent.h"
#include "support/SystemAreaReader.h"

namespace {

using namespace engine_test;
using system_area::Bytes;

// What differs from run to run by design, and only that: the serial number
// each run takes (its text and string descriptor), the checksum over it, and
// the time each run builds at. One flash gives every run the same bad
// blocks, so what the scan found is the same. A run that formats from the
// saved bitmaps (scan level 3) also names its level in the build
// information and probes no speed, which the 6605's flash record carries.
struct ByDesign {
    int offset;
    int length;
};

std::vector<ByDesign> tableByDesign(const std::string& chipSet, bool formatOnly)
{
    const int descriptors = spotsOf(chipSet).descriptors;
    std::vector<ByDesign> fields = {{8, 4}};
    if (chipSet == "6716") {
        fields.insert(fields.end(), {{descriptors + 54, 18}, {descriptors + 180, 36}});
    } else {
        fields.push_back({descriptors + 74, 34});
    }
    if (formatOnly && chipSet == "6605") {
        fields.push_back({0x0C + 35, 2});
    }
    return fields;
}

std::vector<ByDesign> buildByDesign(bool formatOnly)
{
    std::vector<ByDesign> fields = {{6, 8}};
    if (formatOnly) {
        fields.push_back({18, 1});
    }
    return fields;
}

Bytes masked(Bytes bytes, const std::vector<ByDesign>& fields)
{
    for (const ByDesign& field : fields) {
        if (size_t(field.offset + field.length) <= bytes.size()) {
            std::fill_n(bytes.begin() + field.offset, field.length, 0);
        }
    }
    return bytes;
}

template <class T>
void expectSame(const std::string& what, const T& fresh, const T& built, std::vector<std::string>& out)
{
    if (!(fresh == built)) {
        out.push_back(what);
    }
}

void expectSameBytes(const std::string& what, const Bytes& fresh, const Bytes& built, std::vector<std::string>& out)
{
    if (fresh.size() != built.size()) {
        out.push_back(what + ": " + std::to_string(built.size()) + " bytes for " + std::to_string(fresh.size()));
        return;
    }
    const auto at = std::mismatch(fresh.begin(), fresh.end(), built.begin());
    if (at.first != fresh.end()) {
        const size_t byte = size_t(at.first - fresh.begin());
        out.push_back(what + ": byte " + std::to_string(byte) + " is " + std::to_string(*at.second) + " for " +
                      std::to_string(*at.first));
    }
}

std::vector<system_area::Copy> inPageOrder(std::vector<system_area::Copy> copies)
{
    std::sort(copies.begin(), copies.end(),
              [](const system_area::Copy& a, const system_area::Copy& b) { return a.tablePage < b.tablePage; });
    return copies;
}

// Where `built` differs from `fresh`, a line each; none when they are one
// system area but for the fields that differ by design.
std::vector<std::string> differences(const system_area::SystemArea& fresh, const system_area::SystemArea& built,
                                     const std::string& chipSet, bool formatOnly)
{
    std::vector<std::string> out;
    for (const std::string& problem : built.problems) {
        out.push_back("the reader finds " + problem);
    }
    const std::vector<system_area::Copy> a = inPageOrder(fresh.copies);
    const std::vector<system_area::Copy> b = inPageOrder(built.copies);
    if (a.size() != b.size()) {
        out.push_back(std::to_string(b.size()) + " copies for " + std::to_string(a.size()));
        return out;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string copy = "copy " + std::to_string(i) + " (table at page " + std::to_string(a[i].tablePage) + ")";
        expectSame(copy + "'s table page", a[i].tablePage, b[i].tablePage, out);
        expectSameBytes(copy + "'s table", masked(a[i].table, tableByDesign(chipSet, formatOnly)),
                        masked(b[i].table, tableByDesign(chipSet, formatOnly)), out);
        expectSame(copy + "'s index records", a[i].indexRecords, b[i].indexRecords, out);
        expectSame(copy + "'s code pages", a[i].codePages, b[i].codePages, out);
        expectSameBytes(copy + "'s code", a[i].code, b[i].code, out);
        expectSame(copy + "'s flag table page", a[i].flagPage, b[i].flagPage, out);
        expectSameBytes(copy + "'s flag table", a[i].flagTable, b[i].flagTable, out);
        expectSame(copy + "'s build information page", a[i].buildPage, b[i].buildPage, out);
        expectSameBytes(copy + "'s build information", masked(a[i].build, buildByDesign(formatOnly)),
                        masked(b[i].build, buildByDesign(formatOnly)), out);
        expectSame(copy + "'s page-bitmap pages", a[i].pageBitmapPages, b[i].pageBitmapPages, out);
        expectSameBytes(copy + "'s page bitmap", a[i].pageBitmap, b[i].pageBitmap, out);
        expectSame(copy + "'s pages between its table and its build information", a[i].runPages, b[i].runPages, out);
        expectSameBytes(copy + "'s run", a[i].run, b[i].run, out);
    }
    if (fresh.indexTables.size() != built.indexTables.size()) {
        out.push_back(std::to_string(built.indexTables.size()) + " sets of index tables for " +
                      std::to_string(fresh.indexTables.size()));
        return out;
    }
    for (size_t i = 0; i < fresh.indexTables.size(); ++i) {
        const system_area::IndexTables& x = fresh.indexTables[i];
        const system_area::IndexTables& y = built.indexTables[i];
        const std::string set = "the index tables of set " + std::to_string(x.set);
        expectSame(set + ": level-1 page", x.level1Page, y.level1Page, out);
        expectSame(set + ": reserved blocks", x.reserved, y.reserved, out);
        expectSame(set + ": level-2 pages", x.level2Pages, y.level2Pages, out);
        expectSame(set + ": data blocks", x.dataBlocks, y.dataBlocks, out);
    }
    return out;
}

// A byte of the table an earlier life wrote otherwise than the station does.
struct TableByte {
    std::string field;
    int at;
};

// One in each record, each a byte a run that took the table the device
// booted with as its base would keep: the descriptors' types, the units'
// dummy capacity, and fields that have the booted table read its build
// information elsewhere (the flash's pages per block, the table's block,
// the build information's page offset), which leaves the scan modes only a
// build information read back holds.
std::vector<TableByte> changedBytes(const std::string& chipSet)
{
    const int descriptors = spotsOf(chipSet).descriptors;
    const bool twoDescriptors = chipSet == "6716";
    const int code = spotsOf(chipSet).code;
    std::vector<TableByte> bytes = {
        {"the device descriptor's type", descriptors + 1},
        {"the language descriptor's type", descriptors + (twoDescriptors ? 72 : 18) + 1},
        {"the manufacturer string's type", descriptors + (twoDescriptors ? 108 : 22) + 1},
        {"the units' dummy capacity", unitRecordByte(chipSet) + 0x29},
        {"the flash record's pages per block", 0x0C + 4},
        {"the code-control record's table block", code + (chipSet == "6605" ? 8 : 11)},
        {"the build information's page offset", pageOffsetByte(chipSet)},
    };
    if (twoDescriptors) {
        bytes.push_back({"the second device descriptor's type", descriptors + 36 + 1});
    }
    if (chipSet == "6605") {
        bytes.push_back({"the code-control record's reserved word", code + 89});
    }
    return bytes;
}

// Changes a byte of every copy's table, its checksum made right.
void changeTables(const std::string& folder, int at)
{
    const system_area::SystemArea area = system_area::read(folder);
    ASSERT_FALSE(area.copies.empty());
    test_support::FlashContent flash(folder);
    ASSERT_TRUE(flash.ok()) << flash.error();
    for (const system_area::Copy& copy : area.copies) {
        ASSERT_TRUE(flash.change(copy.tablePage * flash.sectorsPerPage() + copy.startSector, [&](uint8_t* table) {
            table[at] ^= 0x01;
            seal(table);
        }));
    }
}

// The device's controller answering as `chipSet`'s.
void answerAs(const std::string& folder, const char* chipSet)
{
    test_support::writeDeviceIni(folder, test_support::readDeviceIni(folder), {{"Device.Variant", chipSet}});
}

// A factory run of a station of `chipSet` and `copies` on the device, in
// one plane (`priority` 1) or block mode (0), at the station's scan level
// or at `scanLevel`; the state it ends in.
std::string factoryRunAs(const char* chipSet, int copies, int priority, const std::string& folder,
                         int scanLevel = -1)
{
    LowFormatStation station(chipSet, copies);
    answerAs(folder, chipSet);
    return factoryRun(folder, scanLevel, priority, nullptr, true);
}

// The chip set whose system area an earlier life of `chipSet`'s flash held:
// step pages and index pointers each in the other's place.
const char* otherVariantOf(const std::string& chipSet)
{
    if (chipSet == "6716") {
        return "6726";
    }
    if (chipSet == "6716V31" || chipSet == "6716V32") {
        return "6716";
    }
    return chipSet == "6726" ? "6605" : "6716V31";
}

class EarlierLife : public ::testing::TestWithParam<Built> {
protected:
    void SetUp() override
    {
        const Built& t = GetParam();
        m_folder = makeDevice(std::string("Life") + t.chipSet + t.flashName + std::to_string(t.copies) +
                                  std::to_string(t.priority),
                              t.chipSet, t.flash);
        ASSERT_EQ(run(), "StateBuildOk");
        m_fresh = system_area::read(m_folder);
        ASSERT_EQ(m_fresh.problems, std::vector<std::string>{});
        ASSERT_EQ(m_fresh.copies.size(), size_t(t.copies));
    }

    std::string run(int scanLevel = -1)
    {
        return factoryRunAs(GetParam().chipSet, GetParam().copies, GetParam().priority, m_folder, scanLevel);
    }

    // A run of the target's on the flash as its earlier life left it builds
    // what it built on the fresh flash, at the station's scan level or
    // formatting only, from the saved bitmaps.
    void expectBuiltAsFresh(const std::string& life, bool formatOnly = false)
    {
        SCOPED_TRACE(life);
        ASSERT_EQ(run(formatOnly ? 3 : -1), "StateBuildOk");
        EXPECT_EQ(differences(m_fresh, system_area::read(m_folder), GetParam().chipSet, formatOnly),
                  std::vector<std::string>{});
    }

    std::string m_folder;
    system_area::SystemArea m_fresh;
};

class EngineEarlierLife : public EarlierLife {};
class EngineEarlierTable : public EarlierLife {};

// Each life starts from the flash the run before left: built by the
// target's own run when that one was right.
TEST_P(EngineEarlierLife, EveryEarlierLifeIsBuiltAsTheFreshFlash)
{
    const Built& t = GetParam();
    expectBuiltAsFresh("built by a factory run");
    // No scan to lay the planes out: the table is the full scan's all the same.
    expectBuiltAsFresh("formatted again from its saved bitmaps", true);

    const int copies = t.copies % 3 + 1;
    ASSERT_EQ(factoryRunAs(t.chipSet, copies, t.priority, m_folder), "StateBuildOk");
    expectBuiltAsFresh("built with " + std::to_string(copies) + " copies");

    const int otherLayout = 1 - t.priority;
    const std::string layout = otherLayout == 0 ? "in block mode" : "in one plane";
    ASSERT_EQ(factoryRunAs(t.chipSet, t.copies, otherLayout, m_folder), "StateBuildOk");
    expectBuiltAsFresh("built " + layout);

    const char* other = otherVariantOf(t.chipSet);
    ASSERT_EQ(factoryRunAs(other, t.copies, otherLayout, m_folder), "StateBuildOk");
    expectBuiltAsFresh(std::string("built by a ") + other + " " + layout);
}

// A table some other tool wrote, sealed: nothing of it reaches the flash.
TEST_P(EngineEarlierTable, NoByteOfAChangedTableIsKept)
{
    test_support::FlashContent::Image built;
    {
        test_support::FlashContent flash(m_folder);
        ASSERT_TRUE(flash.ok()) << flash.error();
        built = flash.image();
    }
    for (const TableByte& changed : changedBytes(GetParam().chipSet)) {
        {
            test_support::FlashContent flash(m_folder);
            ASSERT_TRUE(flash.putBack(built));
        }
        changeTables(m_folder, changed.at);
        expectBuiltAsFresh(changed.field + " changed (byte " + std::to_string(changed.at) + ")");
    }
}

// Small parts, for a table of many runs: 256 blocks of two planes, on one,
// two or four chips.
const Keys SMALL_FLASH = {{"Device.FlashId", G1_FLASH_ID}, {"Device.BlocksPerChip", "256"}, {"Device.PagesPerBlock", "64"}};

Keys withKeys(Keys keys, const Keys& more)
{
    keys.insert(more.begin(), more.end());
    return keys;
}

const Keys TWO_SMALL_CHIPS = withKeys(SMALL_FLASH, {{"Device.Chips", "2"}});
const Keys FOUR_SMALL_CHIPS = withKeys(SMALL_FLASH, {{"Device.Chips", "4"}, {"Device.ChipsAnswering", "2"}});
// A triple-level-cell part of 94 real pages a block in 512 blocks.
const Keys TLC_FLASH = {{"Device.FlashId", TLC_94_HALF_FLASH_ID},
                        {"Device.BlocksPerChip", "512"},
                        {"Device.PagesPerBlock", "128"},
                        {"Device.RealPagesPerBlock", "94"}};

// Per chip set: one plane, block mode, triple-level-cell flash, two and
// four chips, with one, two and three copies in turn.
std::vector<Built> targets()
{
    std::vector<Built> out;
    int turn = 0;
    const auto copies = [&] { return turn++ % 3 + 1; };
    for (const char* chipSet : {"6716", "6716V31", "6716V32", "6726", "6605"}) {
        out.push_back({chipSet, copies(), 1, "", SMALL_FLASH});
        out.push_back({chipSet, copies(), 0, "", SMALL_FLASH});
        out.push_back({chipSet, copies(), 1, "Tlc", TLC_FLASH});
        out.push_back({chipSet, copies(), 0, "TwoChips", TWO_SMALL_CHIPS});
        out.push_back({chipSet, copies(), 1, "FourChips", FOUR_SMALL_CHIPS});
    }
    return out;
}

const auto kBuiltName = [](const ::testing::TestParamInfo<Built>& test) {
    return std::string("V") + test.param.chipSet + test.param.flashName +
           (test.param.priority == 0 ? "BlockMode" : "OnePlane") + std::to_string(test.param.copies) + "Copies";
};

INSTANTIATE_TEST_SUITE_P(Devices, EngineEarlierLife, ::testing::ValuesIn(targets()), kBuiltName);

// The table's bytes are read alike on every flash: one device a chip set.
INSTANTIATE_TEST_SUITE_P(Devices, EngineEarlierTable,
                         ::testing::Values(Built{"6716", 1, 1, "", SMALL_FLASH},
                                           Built{"6716V31", 2, 1, "", SMALL_FLASH},
                                           Built{"6716V32", 1, 1, "", SMALL_FLASH},
                                           Built{"6726", 3, 1, "", SMALL_FLASH},
                                           Built{"6605", 1, 1, "", SMALL_FLASH}),
                         kBuiltName);

}  // namespace
