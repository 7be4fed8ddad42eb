#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "schema/dpf/DpfConfig.h"

namespace Tessor::schema {
namespace {

namespace fs = std::filesystem;

TEST(DpfMenus, BuiltInTreeAndLookups)
{
    test_support::LogCapture log;
    DpfMenuCfg menus("Menus");
    ASSERT_EQ(7, menus.getCount());
    EXPECT_EQ(0, menus.getMenuList(3)->getCount());
    EXPECT_FALSE(menus.getMenuList(5));
    EXPECT_NE(std::string::npos, log.text().find("MainMenu with ID 5  is not found in 'Menus'"));

    const DpfMenuItem* usb = menus.getSubMenuItem(0, 4);
    ASSERT_TRUE(usb);
    EXPECT_EQ("MainL0UsbConnect", usb->getMenuName());
    EXPECT_EQ(6, usb->getPosition());
    EXPECT_EQ(5, menus.getSubMenuItem(0, 5)->getPosition());
    EXPECT_FALSE(menus.getSubMenuItem(1, 13));
    const DpfMenuList* photo = menus.getMenuList(2);
    EXPECT_EQ("L0Clock", photo->getMenuName());
    EXPECT_EQ(4, photo->getCount());
    EXPECT_EQ(7, menus.getMenuList(1)->getCount());
    EXPECT_EQ(1, menus.getMenuList(0)->getStyle());
}

TEST(DpfConfigDefaults, ControlsLayoutsAndFolders)
{
    DpfConfig config("Defaults");
    EXPECT_EQ(2048u, config.getMaxImagesCount());
    EXPECT_EQ("releases\\dpf\\photo\\", config.getHome4Photo());
    const DpfHwControl* hw = config.getHwControl();
    EXPECT_EQ((std::vector<int>{3, 10, 50, 80, 8, 200, 16, 4, 3, 10, 600, 3600, 600, 72, 48, 1000, 300}),
              (std::vector<int>{hw->KeyDetMin, hw->KeyDetMax, hw->KeyDetLong, hw->BackLight, hw->ContrastVal,
                                hw->LogoVal, hw->LogoMovieLen, hw->JmpPicNum, hw->SwPicVal, hw->AutoShutVal,
                                hw->IdleVal, hw->BeepVal, hw->RAlarmVal, hw->HighLevel, hw->LowLevel,
                                hw->AlarmLength, hw->BeepLength}));
    EXPECT_NE(0, hw->clock.year);
    const DpfStateControl* state = config.getStateControl();
    EXPECT_FALSE(state->CarlendarEn || state->AnalogClockEn);
    EXPECT_EQ(0x07C0, state->CurColour);
    EXPECT_EQ(0xF000, state->BackColour);
    EXPECT_EQ(0xFFFF, state->WordColour);

    const struct {
        const char* name;
        int top, left, right, bottom;
    } rows[] = {
        {"OSDCoorde", 100, 80, 87, 115},     {"AlarmCoorde", 0, 28, 43, 11},   {"PowerCoorde", 7, 0, 15, 14},
        {"PowerStateCoorde", 7, 0, 15, 14},  {"ClockCoorde", 29, 24, 39, 60}, {"DateCoorde", 78, 5, 12, 83},
        {"AlarmNumberCoorde", 48, 24, 39, 79}, {"MovieCoorde", 0, 0, 63, 63},  {"CalenderCoorde", 0, 0, 105, 82},
        {"CalenderDateCoorde", 112, 57, 64, 127},
    };
    for (int item = 0; item < 10; ++item) {
        const DpfLayout* layout = config.getLayout(item);
        ASSERT_TRUE(layout) << item;
        const ItemCoordinate* c = layout->getCoordinate();
        EXPECT_EQ(rows[item].name, layout->getName());
        EXPECT_EQ((std::vector<int>{rows[item].top, rows[item].left, rows[item].right, rows[item].bottom}),
                  (std::vector<int>{c->Top, c->Left, c->Right, c->Bottom}))
            << item;
    }
    EXPECT_FALSE(config.getLayout(10));
    EXPECT_EQ(-1, config.getMenuItemPosition(1, 13));
    config.setMenuItemState(0, 5, false);
    EXPECT_FALSE(config.getMenuItemState(0, 5));
    EXPECT_EQ(6, config.getMenuCfg()->getMenuList(0)->getCount());
}

class DpfFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(::testing::TempDir()) / "dpf_folders";
        fs::remove_all(root);
        fs::create_directories(root / "photo" / "d.img");
        for (const char* name : {"b.IMG", "a.img", "c.img.bak", "noext"}) {
            std::ofstream(root / "photo" / name) << "x";
        }
        fs::create_directories(root / "movie");
        std::ofstream(root / "movie" / "m.img") << "x";
    }
    void TearDown() override { fs::remove_all(root); }

    std::string folder(const char* name) const { return root.string() + "\\" + name + "\\"; }

    fs::path root;
};

TEST_F(DpfFolders, ScanTakesOnlyFilesWithTheExactExtension)
{
    DpfConfig config("Scan");
    config.setHome4Photo(folder("photo"));
    ASSERT_EQ(1, config.getCurrentImagesCount());
    EXPECT_EQ(std::vector<std::string>{folder("photo") + "a.img"}, config.getPhotos());

    config.setHome4Movie(folder("movie"));
    config.setHome4Photo(folder("missing"));
    EXPECT_EQ(0, config.getCurrentImagesCount());
    EXPECT_EQ(1u, config.getMovies().size());
    EXPECT_EQ(1, config._addFileList(FILE_TYPE_PHOTO));
}

std::string joined(const std::vector<std::string>& files)
{
    std::string all;
    for (const std::string& file : files) {
        all += file + ";";
    }
    return all;
}

// A device thread produces from its snapshot while the pages go on editing
// the original: no edit of any part of the original may reach it.
TEST(DpfSnapshot, EditsOfEveryPartOfTheOriginalLeaveTheSnapshotAsItWas)
{
    DpfConfig original("Original");
    original.addBook("b.txt");
    original.addPhoto("p.img");
    original.addMovie("m.img");
    original.getEBookCfg()->CursorOffset = 5;
    original.SetLcdTpye("lcd");

    using Read = std::string (*)(DpfConfig&);
    using Edit = void (*)(DpfConfig&);
    struct Part {
        const char* what;
        Read read;
        Edit edit;
    };
    const Part parts[] = {
        {"hardware value", [](DpfConfig& c) { return std::to_string(c.getHwControl()->BackLight); },
         [](DpfConfig& c) { c.getHwControl()->BackLight = 1; }},
        {"hardware clock", [](DpfConfig& c) { return std::to_string(c.getHwControl()->clock.year); },
         [](DpfConfig& c) { c.getHwControl()->clock.year = 1999; }},
        {"state switch", [](DpfConfig& c) { return std::to_string(c.getStateControl()->CarlendarEn); },
         [](DpfConfig& c) { c.getStateControl()->CarlendarEn = true; }},
        {"screen item", [](DpfConfig& c) { return std::to_string(c.getCoordinate(4)->Left); },
         [](DpfConfig& c) { c.getCoordinate(4)->Left = 77; }},
        {"e-book settings", [](DpfConfig& c) { return std::to_string(c.getEBookCfg()->CursorOffset); },
         [](DpfConfig& c) { c.getEBookCfg()->CursorOffset = 9; }},
        {"e-book files", [](DpfConfig& c) { return joined(c.getBooks()); },
         [](DpfConfig& c) { c.clearAllBooks(); }},
        {"photo files", [](DpfConfig& c) { return joined(c.getPhotos()); },
         [](DpfConfig& c) { c.addPhoto("q.img"); }},
        {"movie files", [](DpfConfig& c) { return joined(c.getMovies()); },
         [](DpfConfig& c) { c.addMovie("n.img"); }},
        {"menu exit style", [](DpfConfig& c) { return std::to_string(c.getMenuCfg()->getMenuList(1)->getStyle()); },
         [](DpfConfig& c) { c.getMenuCfg()->getMenuList(1)->setStyle(1); }},
        {"menu entry",
         [](DpfConfig& c) {
             const DpfMenuItem* entry = c.getMenuCfg()->getSubMenuItem(4, 18);
             return std::to_string(entry->getState()) + " " + std::to_string(entry->getPosition()) + " " +
                    std::to_string(entry->getSubFun());
         },
         [](DpfConfig& c) {
             DpfMenuItem* entry = c.getMenuCfg()->getSubMenuItem(4, 18);
             entry->setState(false);
             entry->setPosition(9);
             entry->setSubFun(9);
         }},
        {"own value", [](DpfConfig& c) { return c.getLcdTpye(); }, [](DpfConfig& c) { c.SetLcdTpye("other"); }},
    };

    std::vector<std::string> before;
    for (const Part& part : parts) {
        before.push_back(part.read(original));
    }
    const Sptr<DpfConfig> snapshot = original.snapshot();
    for (const Part& part : parts) {
        part.edit(original);
    }
    for (size_t i = 0; i < std::size(parts); ++i) {
        ASSERT_NE(before[i], parts[i].read(original)) << parts[i].what << ": the edit changes nothing";
        EXPECT_EQ(before[i], parts[i].read(*snapshot)) << parts[i].what;
    }
}

}  // namespace
}  // namespace Tessor::schema
