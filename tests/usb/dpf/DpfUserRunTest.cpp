// Photo frames produced by the factory and built again by a user run, which
// rewrites their system area in place, in program-once mode: every page of
// the run from the table to the build information reads as it did, the code
// pages the table lists and the photo-frame code behind the external code
// (which the 6605's table does not list) included; on the 6605 whether the
// user station is configured for photo frames or not, in one plane and in
// block mode, with one copy and with two.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "DpfRoad.h"
#include "platform/taval/SpareZone.h"
#include "schema/ui/LowFormatRoad.h"
#include "support/FlashContent.h"
#include "support/StationFolder.h"
#include "support/SystemAreaReader.h"

namespace dpf_test {
namespace {

using namespace Tessor::schema;

struct UserRun {
    const char* name;
    Variant variant;
    engine_test::Keys flash;
    bool userPhotoFrames = true;
    int scanPriority = -1;  // of the produce; 0: block mode, 1: one plane
};

void PrintTo(const UserRun& r, std::ostream* out) { *out << r.name; }


// The copy of the system area the device boots from, read on its own.
system_area::Copy bootCopy(const std::string& folder)
{
    const system_area::SystemArea area = system_area::read(folder);
    EXPECT_EQ(area.problems, std::vector<std::string>{});
    std::string error;
    const auto device = Tessor::taval::VirtualDevice::open(folder, &error);
    EXPECT_TRUE(device) << error;
    for (const system_area::Copy& copy : area.copies) {
        if (device && device->bootSector() == copy.tablePage * device->description().geometry.sectorsPerPage) {
            return copy;
        }
    }
    ADD_FAILURE() << "the device boots from none of its " << area.copies.size() << " copies";
    return {};
}

// The first sector of the photo-frame code image: a produced device holds it
// as it is, whatever seals the image's pieces.
Bytes photoFrameCodeHead()
{
    for (const code_test::Image& image : code_test::images()) {
        if (image.configName == "releases/code/dpf_6716V31.img") {
            const Bytes content = code_test::contentOf(image);
            return Bytes(content.begin(), content.begin() + 512);
        }
    }
    return {};
}

// Produces a photo frame of `variant` in program-once mode with `flash` at
// `scanPriority`; its folder.
std::string produce(const Variant& variant, engine_test::Keys flash = {}, int scanPriority = -1)
{
    flash.insert({"Device.StrictProgram", "1"});
    DpfRoad factory(variant, 1);
    Sptr<DpfConfig> frame(new DpfConfig("RunDpfConfig"));
    frame->setMaxImagesCount(200);
    factory.start(0, frame, flash, scanPriority);
    EXPECT_EQ(builtReports(0), factory.finish(0));
    EXPECT_EQ(factory.engine().hub().unplug(0), 0);
    return factory.folder(0);
}

// A user run on the device, with the layout its own table gives, as the
// console station keeps it, or as `change` makes it; the port's reports
// before it is pulled out, and the cause of its last status in `cause`.
std::vector<engine_test::Report> userRun(const std::string& folder, bool photoFrames = true,
                                         const std::function<void(ConfigInfo&)>& change = {},
                                         std::string* cause = nullptr)
{
    code_test::StationFolder station(DpfRoad::station());
    UsbConfiguration::instance()->setDpfSupport(photoFrames);
    engine_test::Engine user(1, FUNCTION_USER);
    EXPECT_TRUE(user.ui().waitLayerReady());
    std::string error;
    EXPECT_EQ(user.hub().plug(0, folder, &error), 0) << error;
    EXPECT_TRUE(user.waitState(0, "StateWait")) << user.stateOf(0);
    Sptr<ConfigInfo> settings(new ConfigInfo(user.slot(0)->getConfigInfo()));
    if (change) {
        change(*settings);
    }
    user.start(0, settings);
    // The state is set before its report reaches the window.
    const UiSignalType last = user.waitRunEnded(0) == "StateBuildOk" ? UI_SIG_BUILD_OK : UI_SIG_STATUS;
    EXPECT_NE(user.ui().waitLastSignal(0, last), -1) << "no end of the run reported";
    const std::vector<engine_test::Report> reports = user.ui().reports(0);
    if (cause != nullptr) {
        *cause = user.ui().lastCause(0);
    }
    EXPECT_EQ(user.hub().unplug(0), 0);
    return reports;
}

class DpfUserRun : public ::testing::TestWithParam<UserRun> {};

TEST_P(DpfUserRun, EveryPageOfTheSystemRunIsKept)
{
    const UserRun& c = GetParam();
    const std::string folder = produce(c.variant, c.flash, c.scanPriority);
    const system_area::Copy before = bootCopy(folder);
    const Bytes code = photoFrameCodeHead();
    ASSERT_FALSE(code.empty());
    ASSERT_NE(std::search(before.run.begin(), before.run.end(), code.begin(), code.end()), before.run.end())
        << "the photo-frame code is not in the run the table leads to";
    EXPECT_EQ(userRun(folder, c.userPhotoFrames), builtReports(0));
    const system_area::Copy after = bootCopy(folder);
    EXPECT_EQ(after.tablePage, before.tablePage);
    EXPECT_EQ(after.codePages, before.codePages);
    EXPECT_TRUE(after.code == before.code) << "a code page the table lists reads otherwise";
    EXPECT_EQ(after.runPages, before.runPages) << "pages of the run hold data, or no longer do";
    EXPECT_TRUE(after.run == before.run) << "a page of the run reads otherwise";
}

// The user run programs the photo-frame code behind the external code back
// and reads every code page back before it reports the device built: a page
// refused fails the run with the photo-frame code's code, the cause naming
// the step and the page. A code page that reads otherwise breaks its
// piece's seal, which the plug reads before anything is written.
TEST(DpfUserRunReadBack, ACodePageRefusedFailsTheRunAndOneReadOtherwiseIsRefused)
{
    struct Fault {
        const char* name;
        const char* rule;
        bool photoFramePage;
        int code;
        std::string cause;
        bool namesPage;
    };
    const Fault faults[] = {
        {"external code page read otherwise", "ChangedPages", false, 0x803B,
         "is not whole: piece 0 of its code, from ", false},
        {"photo-frame code page read otherwise", "ChangedPages", true, 0x803B,
         "is not whole: piece 3 of its code, from ", false},
        {"photo-frame code page refused", "ProgramFailPages", true, 0x8040,
         "writing the photo-frame code of system-area copy 0: programming ", true},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        const std::string folder = produce({"6716", 1});
        const system_area::Copy produced = bootCopy(folder);
        ASSERT_FALSE(produced.codePages.empty());
        const int64_t page = fault.photoFramePage ? produced.codePages.back() : produced.codePages.front();
        int64_t sector = 0;
        {
            std::string error;
            const auto device = Tessor::taval::VirtualDevice::open(folder, &error);
            ASSERT_TRUE(device) << error;
            sector = page * device->description().geometry.sectorsPerPage;
        }
        test_support::writeDeviceIni(folder, test_support::readDeviceIni(folder),
                                     {{std::string("Faults.") + fault.rule, std::to_string(page)}});
        std::string cause;
        if (fault.code == 0x803B) {
            code_test::StationFolder station(DpfRoad::station());
            UsbConfiguration::instance()->setDpfSupport(true);
            const engine_test::Verdict verdict = engine_test::plugInto(FUNCTION_USER, folder);
            EXPECT_EQ(verdict.code, fault.code);
            cause = verdict.cause;
        } else {
            const std::vector<engine_test::Report> reports = userRun(folder, true, {}, &cause);
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back(), (engine_test::Report{UI_SIG_STATUS, 0, fault.code}));
        }
        EXPECT_NE(cause.find(fault.cause), std::string::npos) << cause;
        if (fault.namesPage) {
            EXPECT_NE(cause.find(" at sector " + std::to_string(sector) + " of chip 0"), std::string::npos) << cause;
        }
    }
}

// The byte offsets at which two table sectors differ.
std::set<size_t> differing(const Bytes& a, const Bytes& b)
{
    std::set<size_t> out;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            out.insert(i);
        }
    }
    return out;
}

bool within(const std::set<size_t>& part, const std::set<size_t>& whole)
{
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

class DpfUserRunCopies : public ::testing::TestWithParam<Variant> {};

// A user run takes the device at its plug; a login run finds its system
// area whole, and refuses it only for having no hidden unit.
void expectTaken(const std::string& folder)
{
    code_test::StationFolder station(DpfRoad::station());
    UsbConfiguration::instance()->setDpfSupport(true);
    const engine_test::Verdict user = engine_test::plugInto(FUNCTION_USER, folder);
    EXPECT_EQ(user.code, 0) << user.cause;
    const engine_test::Verdict login = engine_test::plugInto(FUNCTION_LOGIN, folder);
    EXPECT_EQ(login.code, 0x803D) << login.cause;
}

// A user run with a smaller first unit rewrites every copy of the system
// area the factory made, not only the one the device boots: the copies
// differ afterwards only where the factory's did (where each lies), each
// keeps its code, flag table, page bitmap and the pages of its run, and all
// carry the same build information. User and login runs take the device
// the factory built and the one the user run built.
TEST_P(DpfUserRunCopies, EveryCopyTakesTheNewUnits)
{
    const std::string folder = produce(GetParam());
    expectTaken(folder);
    const system_area::SystemArea produced = system_area::read(folder);
    EXPECT_EQ(produced.problems, std::vector<std::string>{});
    ASSERT_EQ(produced.copies.size(), 2u);
    const std::set<size_t> places = differing(produced.copies[0].table, produced.copies[1].table);
    const auto smallerFirstUnit = [](ConfigInfo& settings) {
        Sptr<PartInfo> first = settings.getPartInfo(0);
        first->setCapacity(first->getCapacity() / 2);
    };
    EXPECT_EQ(userRun(folder, true, smallerFirstUnit), builtReports(0));
    const system_area::SystemArea rewritten = system_area::read(folder);
    EXPECT_EQ(rewritten.problems, std::vector<std::string>{});
    ASSERT_EQ(rewritten.copies.size(), 2u);
    EXPECT_TRUE(within(differing(rewritten.copies[0].table, rewritten.copies[1].table), places))
        << "the copies' tables differ past where each lies";
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        const system_area::Copy& before = produced.copies[i];
        const system_area::Copy& after = rewritten.copies[i];
        EXPECT_EQ(after.tablePage, before.tablePage);
        EXPECT_FALSE(within(differing(before.table, after.table), places)) << "the table keeps the factory's units";
        EXPECT_TRUE(after.code == before.code);
        EXPECT_TRUE(after.flagTable == before.flagTable);
        EXPECT_TRUE(after.pageBitmap == before.pageBitmap);
        EXPECT_EQ(after.runPages, before.runPages);
        EXPECT_TRUE(after.run == before.run);
        EXPECT_TRUE(after.build == rewritten.copies[0].build);
    }
    expectTaken(folder);
}

// User and login runs on a station for frames refuse the device at its plug
// with 0x803B, a cause naming `piece`, and leave its flash as it was.
void expectRefused(const std::string& folder, const std::string& piece)
{
    code_test::StationFolder station(DpfRoad::station());
    UsbConfiguration::instance()->setDpfSupport(true);
    for (const _FUNCTION_T function : {FUNCTION_USER, FUNCTION_LOGIN}) {
        SCOPED_TRACE(function == FUNCTION_USER ? "user run" : "login run");
        const uint64_t before = test_support::FlashContent(folder).digest();
        const engine_test::Verdict verdict = engine_test::plugInto(function, folder);
        EXPECT_EQ(verdict.code, 0x803B) << verdict.cause;
        EXPECT_NE(verdict.cause.find(piece), std::string::npos) << verdict.cause;
        EXPECT_EQ(test_support::FlashContent(folder).digest(), before);
    }
}

// The pages of a copy's run that no field of its table lists: the
// photo-frame code behind the external code.
std::vector<int64_t> photoFrameCodePages(const system_area::Copy& copy)
{
    std::vector<int64_t> unlisted;
    for (const int64_t page : copy.runPages) {
        if (std::find(copy.codePages.begin(), copy.codePages.end(), page) == copy.codePages.end() &&
            page != copy.codeIndexPage && page != copy.flagPage) {
            unlisted.push_back(page);
        }
    }
    return unlisted;
}

struct FrameLayout {
    const char* chipSet;
    int scanPriority;  // of the produce; 0: block mode, 1: one plane
};

void PrintTo(const FrameLayout& f, std::ostream* out) { *out << f.chipSet << " " << f.scanPriority; }

class DpfDamagedFrameCode : public ::testing::TestWithParam<FrameLayout> {};

// On a frame of one copy no other copy tells what its photo-frame code
// should hold. One page of it erased is refused by user and login runs at
// the plug with 0x803B naming the copy, the flash as it was: the 6716's
// table lists the page; the 6605's does not, and in one plane its page
// bitmap tells the page was written, in block mode (no page bitmap) the
// station's photo-frame code tells how many pages it takes. One changed so
// that it reads clean is written right by a user run, which writes the
// station's photo-frame code.
TEST_P(DpfDamagedFrameCode, AnErasedPageIsRefusedAndAChangedOneWrittenRight)
{
    const FrameLayout& layout = GetParam();
    const bool blockMode = layout.scanPriority == 0;
    const bool listed = std::string(layout.chipSet) != "6605";
    const std::string folder = produce({layout.chipSet, 1}, {}, layout.scanPriority);
    const system_area::Copy copy = bootCopy(folder);
    EXPECT_EQ(copy.pageBitmap.empty(), blockMode);
    // The 6716 lists the photo-frame code's pages behind the external code's.
    const std::vector<int64_t> dpf = listed ? copy.codePages : photoFrameCodePages(copy);
    ASSERT_GE(dpf.size(), 2u) << "the frame holds no photo-frame code";
    int64_t sectorsPerPage = 0;
    {
        std::string error;
        const auto device = Tessor::taval::VirtualDevice::open(folder, &error);
        ASSERT_TRUE(device) << error;
        sectorsPerPage = device->description().geometry.sectorsPerPage;
    }
    const int64_t pagesPerBlock = kSectorsPerBlock / sectorsPerPage;
    const int64_t last = dpf.back();
    test_support::FlashContent::Records kept;
    {
        test_support::FlashContent flash(folder);
        ASSERT_TRUE(flash.ok()) << flash.error();
        kept = flash.read(last * sectorsPerPage, int(sectorsPerPage));
        ASSERT_TRUE(flash.erase(last * sectorsPerPage, int(sectorsPerPage)));
    }
    const auto placeOf = [&](int64_t page) {
        return "block " + std::to_string(page / pagesPerBlock) + " page " + std::to_string(page % pagesPerBlock);
    };
    const std::string notWhole = "the copy of the system area at " + placeOf(copy.tablePage) + " is not whole: ";
    expectRefused(folder, listed ? notWhole + "1 of its " + std::to_string(dpf.size()) +
                                       " code pages are erased or unreadable, the first at " + placeOf(last)
                          : blockMode ? notWhole + "it holds " + std::to_string(dpf.size() - 1) +
                                            " pages of photo-frame code between its table and its build "
                                            "information, the station's (releases/code/dpf_6716V31.img) takes " +
                                            std::to_string(dpf.size())
                                      : "the system page at " + placeOf(last) +
                                            ", between its table and its build information, is erased");
    {
        test_support::FlashContent flash(folder);
        ASSERT_TRUE(flash.write(last * sectorsPerPage, kept));
        // The sector's parity dropped and two words of its piece changed
        // alike, which keeps the piece's seal: it reads clean as changed.
        ASSERT_TRUE(flash.change(last * sectorsPerPage + copy.startSector, [](uint8_t* record) {
            record[100] ^= 0x10;
            record[104] ^= 0x10;
            Tessor::taval::markProgrammed(record);
        }));
    }
    EXPECT_EQ(userRun(folder), builtReports(0));
    const system_area::Copy after = bootCopy(folder);
    EXPECT_EQ(after.runPages, copy.runPages);
    EXPECT_TRUE(after.run == copy.run) << "the photo-frame code reads otherwise than the factory wrote it";
    expectTaken(folder);
}

// Where the frame's photo-frame table lies in the flash file, whose sectors
// its addresses number however the device groups planes: the first sector
// of a block with the table's magic that does not name itself as the photo
// state; -1 when none does.
int64_t tableSector(const std::string& folder)
{
    test_support::FlashContent flash(folder);
    EXPECT_TRUE(flash.ok()) << flash.error();
    for (int64_t at = 0; flash.ok() && at < int64_t(kBlocks) * kSectorsPerBlock; at += kSectorsPerBlock) {
        const test_support::FlashContent::Records record = flash.read(at, 1);
        const Bytes sector(record.begin(), record.begin() + std::min<size_t>(record.size(), 512));
        if (sector.size() == 512 && sector[0] == 0x55 && sector[1] == 0xAA && sector[7] == 0x50 &&
            be32(sector, 0x58) != at) {
            return at;
        }
    }
    return -1;
}

class DpfDamagedFrameTable : public ::testing::TestWithParam<int> {};

// The photo-frame table has no checksum: damaged so that it reads clean,
// zeroed or with a bit of its head, of its photo state's place, past its
// record or of its tail (reserved bytes, screen items, area addresses, menu
// levels) flipped, it is refused by user and login runs at the plug with
// 0x803B naming it, the flash as it was; put back, the frame is taken
// again. The scan priority of the produce is the parameter (0: block mode).
TEST_P(DpfDamagedFrameTable, ATableZeroedOrFlippedIsRefused)
{
    const std::string folder = produce({"6605", 2}, {}, GetParam());
    const int64_t table = tableSector(folder);
    ASSERT_GE(table, 0) << "no photo-frame table on the flash";
    expectTaken(folder);
    const std::string named = "the photo-frame table at block " + std::to_string(table / kSectorsPerBlock);
    const struct {
        const char* name;
        std::function<void(uint8_t*)> edit;
        std::string named;
    } damages[] = {
        {"zeroed", [](uint8_t* sector) { std::fill_n(sector, 512, 0); },
         "no photo-frame table lies before the photo state"},
        {"its key-detect minimum flipped", [](uint8_t* sector) { sector[0x14] ^= 0x10; },
         named + " differs in byte 20 from the head its photo state repeats"},
        {"its photo state's place flipped", [](uint8_t* sector) { sector[0x5B] ^= 0x01; },
         named + " names sector "},
        {"a byte past its record flipped", [](uint8_t* sector) { sector[400] ^= 0x04; },
         named + " holds data in byte 400, past its record"},
        // Past the head, which nothing repeats.
        {"a reserved byte of its tail flipped", [](uint8_t* sector) { sector[0x118] ^= 0x01; },
         named + " holds data in reserved byte 280"},
        {"the end of its clock's screen item flipped", [](uint8_t* sector) { sector[0x84 + 4 * 4 + 1] ^= 0x02; },
         named + " gives screen item 4 another size than the frame's"},
        {"a low bit of its area 2 address flipped", [](uint8_t* sector) { sector[0xB4 + 3] ^= 0x01; },
         named + " names sector "},
        {"a high bit of its area 27 address flipped", [](uint8_t* sector) { sector[0x11C + 1] ^= 0x04; },
         named + " names sector "},
        {"an entry past its setting menu's count flipped", [](uint8_t* sector) { sector[0x168 + 11] ^= 0x08; },
         named + " holds menu level 4 of "},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        test_support::FlashContent::Records kept;
        {
            test_support::FlashContent flash(folder);
            ASSERT_TRUE(flash.ok()) << flash.error();
            kept = flash.read(table, 1);
            // The sector's parity dropped: it reads clean as changed.
            ASSERT_TRUE(flash.change(table, [&](uint8_t* record) {
                damage.edit(record);
                Tessor::taval::markProgrammed(record);
            }));
        }
        expectRefused(folder, damage.named);
        ASSERT_TRUE(test_support::FlashContent(folder).write(table, kept));
    }
    expectTaken(folder);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DpfDamagedFrameTable, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& test) {
                             return std::string(test.param == 0 ? "BlockMode" : "SinglePlane");
                         });

INSTANTIATE_TEST_SUITE_P(Layouts, DpfDamagedFrameCode,
                         ::testing::Values(FrameLayout{"6605", 1}, FrameLayout{"6605", 0}, FrameLayout{"6716", 1},
                                           FrameLayout{"6716", 0}),
                         [](const ::testing::TestParamInfo<FrameLayout>& test) {
                             return std::string("V") + test.param.chipSet +
                                    (test.param.scanPriority == 0 ? "BlockMode" : "SinglePlane");
                         });

INSTANTIATE_TEST_SUITE_P(Variants, DpfUserRunCopies,
                         ::testing::Values(Variant{"6716", 2}, Variant{"6716V31", 2}, Variant{"6716V32", 2},
                                           Variant{"6726", 2}, Variant{"6605", 2}));

INSTANTIATE_TEST_SUITE_P(
    Variants, DpfUserRun,
    ::testing::Values(UserRun{"V6716", {"6716", 1}, {}}, UserRun{"V6605", {"6605", 2}, {}},
                      UserRun{"V6716V31Tlc", {"6716V31", 1}, engine_test::TLC_192_FLASH},
                      UserRun{"V6605OnAStationWithoutPhotoFrames", {"6605", 2}, {}, false},
                      UserRun{"V6605OneCopyOnePlane", {"6605", 1}, {}, true, 1},
                      UserRun{"V6605OneCopyBlockMode", {"6605", 1}, {}, true, 0},
                      UserRun{"V6605TwoCopiesBlockMode", {"6605", 2}, {}, true, 0}),
    [](const ::testing::TestParamInfo<UserRun>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace dpf_test
