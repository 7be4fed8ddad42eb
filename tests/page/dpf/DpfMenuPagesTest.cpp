// The photo-frame menu pages and the caption images: the menu model they
// edit and the pictures they write, drawn in memory.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <set>

#include "DpfPageFixture.h"
#include "page/dpf/DpfCaptionImages.h"
#include "page/dpf/DpfMenuScreen.h"
#include "page/dpf/PageDpfClkMenuSetting.h"
#include "page/dpf/PageDpfPhotoMenuSetting.h"
#include "page/dpf/PageDpfSetMenuSetting.h"
#include "support/Screenshot.h"
#include "utils/BmpFile.h"
#include "platform/pelt/DeviceImage.h"
#include "utils/DpfImage.h"

namespace dpf_page_test {
namespace {

using namespace Tessor::page;
using Tessor::schema::DpfConfig;

// Row texts in display order, compared against whole expected lists.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        out << list->item(i)->text();
    }
    return out;
}

// Only the check state is set and no page slot is called, so the tests depend on the page reacting
// to the item change by itself.
void setCheck(QListWidget* list, int row, bool on) { list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

// A picture file: 16-bit pixels, high byte first, rows from the top.
class Picture {
public:
    // Reads the whole file at once. at() assumes 128 pixels per row, so a 32768-byte picture is
    // 128 x 128 pixels of 2 bytes each.
    explicit Picture(const fs::path& path) : m_bytes(readBytes(path)) {}
    size_t size() const { return m_bytes.size(); }
    int at(int x, int y) const
    {
        // Example: pixel (2, 17) starts at byte 2 * (17 * 128 + 2) = 4356.
        const size_t i = size_t(2 * (y * 128 + x));
        return (uint8_t(m_bytes[i]) << 8) | uint8_t(m_bytes[i + 1]);
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Black and white in 16 bits: the colours SetUp gives for background (0x000000) and words
// (0xFFFFFF).
constexpr int kBlack = 0x0000;
constexpr int kWhite = 0xFFFF;

class MenuPages : public DpfPageFixture {
protected:
    void SetUp() override
    {
        DpfPageFixture::SetUp();
        m_dpf = m_holder->getConfigInfo()->getDpfConfig();
        m_state = m_dpf->getStateControl();
        // With exactly two colours, each pixel check can expect kBlack or kWhite.
        m_state->BackColour = 0x000000;
        m_state->WordColour = 0xFFFFFF;
        // 1 selects the English pictures, checked under the english folders. Tests that need the
        // Chinese ones set 0.
        m_state->LguageSel = 1;
    }
    template <typename P>
    std::unique_ptr<P> open()
    {
        // The page gets the holder before show(), so the lists it shows come from the holder's
        // menu settings.
        auto page = std::make_unique<P>();
        page->holder = m_holder.get();
        page->show();
        return page;
    }
    Picture picture(const char* relative) const { return Picture(root() / relative); }
    // Returns a reference, so a test can both read a stored menu item and change it (setSubFun).
    Tessor::schema::DpfMenuItem& entry(int list, int id) const
    {
        return *m_dpf->getMenuCfg()->getSubMenuItem(list, id);
    }

    Sptr<DpfConfig> m_dpf;
    // Raw pointer into m_dpf's state, valid while m_dpf holds the configuration.
    Tessor::schema::DpfStateControl* m_state = nullptr;
};

TEST_F(MenuPages, ClockEntriesGoToTheTopAndTheDisplayGroupFollowsItsEntry)
{
    auto page = open<PageDpfClkMenuSetting>();
    EXPECT_EQ(QStringList({"DISPLAY", "SETTING", "CLOCK OSD", "STOP WATCH", "ALARM", "AUTO OFF", "EXIT"}),
              texts(page->orderList(0)));
    // Rows 0-5 are the optional entries; EXIT, row 6, has no check to clear.
    for (int row = 0; row < 6; ++row) {
        setCheck(page->checkList(0), row, false);
    }
    // All optional entries off: the exit row alone, numbered 1.
    EXPECT_EQ(QStringList({"EXIT"}), texts(page->orderList(0)));
    EXPECT_EQ(1, entry(1, 12).getPosition());
    EXPECT_FALSE(entry(1, 6).getState());
    // The display group's controls are disabled while the DISPLAY entry is off.
    EXPECT_FALSE(page->checkList(1)->isEnabled());
    EXPECT_FALSE(page->exitCombo(1)->isEnabled());

    setCheck(page->checkList(0), 0, true);  // DISPLAY
    setCheck(page->checkList(0), 1, true);  // SETTING
    // A newly checked entry goes to the top, so SETTING, checked last, comes before DISPLAY;
    // positions count from 1.
    EXPECT_EQ(QStringList({"SETTING", "DISPLAY", "EXIT"}), texts(page->orderList(0)));
    EXPECT_TRUE(page->checkList(1)->isEnabled());
    EXPECT_EQ(1, entry(1, 7).getPosition());
    EXPECT_EQ(2, entry(1, 6).getPosition());
    EXPECT_EQ(3, entry(1, 12).getPosition());

    // Slot r names the row shown at place r; slots no row points at keep theirs.
    entry(1, 11).setSubFun(99);
    page->OnBnClickedMenuConfirm();
    EXPECT_EQ(2, entry(1, 6).getSubFun());
    EXPECT_EQ(1, entry(1, 7).getSubFun());
    EXPECT_EQ(7, entry(1, 8).getSubFun());
    EXPECT_EQ(99, entry(1, 11).getSubFun());

    // A dragged order is taken when the rows move.
    auto* order = page->orderList(0);
    // Moves EXIT from the third row to the top. OnOrderChange is called by hand, and after it EXIT
    // is at place 1 and DISPLAY at place 3.
    order->insertItem(0, order->takeItem(2));
    page->OnOrderChange(0);
    EXPECT_EQ(1, entry(1, 12).getPosition());
    EXPECT_EQ(3, entry(1, 6).getPosition());

    // The exit combo's index becomes menu list 1's style, in both directions.
    page->exitCombo(0)->setCurrentIndex(1);
    page->OnExitChange(0);
    EXPECT_EQ(1, m_dpf->getMenuCfg()->getMenuList(1)->getStyle());
    page->exitCombo(0)->setCurrentIndex(0);
    page->OnExitChange(0);
    EXPECT_EQ(0, m_dpf->getMenuCfg()->getMenuList(1)->getStyle());
    test_support::saveScreenshot(*page, "page_dpf_clock_menu");
}

// A menu change counts once "菜单确认" confirms it, as the page's notice
// says: leaving the page without it puts the menus, their pictures and the
// lists back as they were, so Save stores no change the page called void.
TEST_F(MenuPages, AChangeLeftUnconfirmedIsVoid)
{
    auto page = open<PageDpfClkMenuSetting>();
    // This picture changes as soon as the page is edited, so its bytes show whether a change was
    // undone.
    const fs::path shown = root() / "releases/dpf/menu/english/mainMenu/L1Clock.img";
    const std::string before = readBytes(shown);
    const QStringList order = texts(page->orderList(0));
    // The unconfirmed pass runs first, so the confirmed pass starts from the restored state and
    // makes the same edits.
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed);
        setCheck(page->checkList(0), 1, false);  // SETTING
        page->exitCombo(0)->setCurrentIndex(1);
        page->OnExitChange(0);
        ASSERT_FALSE(entry(1, 7).getState());
        ASSERT_NE(before, readBytes(shown));
        if (confirmed) {
            page->OnBnClickedMenuConfirm();
        }
        // Hiding and showing again is how the test leaves the page and comes back.
        page->hide();
        page->show();
        EXPECT_EQ(!confirmed, entry(1, 7).getState());
        EXPECT_EQ(confirmed ? 1 : 0, m_dpf->getMenuCfg()->getMenuList(1)->getStyle());
        EXPECT_EQ(confirmed ? 1 : 0, page->exitCombo(0)->currentIndex());
        EXPECT_EQ(!confirmed, page->checkList(0)->item(1)->checkState() == Qt::Checked);
        EXPECT_EQ(!confirmed, texts(page->orderList(0)) == order);
        EXPECT_EQ(!confirmed, readBytes(shown) == before);
    }
}

TEST_F(MenuPages, DisplayMenuAlwaysShowsTheDigitalClockAndExit)
{
    auto page = open<PageDpfClkMenuSetting>();
    // Rows 0 and 1 are the two optional display entries; DIGITAL CLOCK and EXIT have no check to
    // clear.
    setCheck(page->checkList(1), 0, false);
    setCheck(page->checkList(1), 1, false);
    EXPECT_EQ(QStringList({"DIGITAL CLOCK", "EXIT"}), texts(page->orderList(1)));
    page->OnBnClickedMenuConfirm();
    // Digital clock (row 2) at place 1, exit (row 4) at place 2.
    EXPECT_EQ(2, entry(6, 24).getSubFun());
    EXPECT_EQ(4, entry(6, 25).getSubFun());
}

TEST_F(MenuPages, WelcomeGroupFollowsTheWelcomeEntry)
{
    // 0 selects Chinese, so the rows below are matched against the Chinese texts.
    m_state->LguageSel = 0;
    auto page = open<PageDpfSetMenuSetting>();
    // Row 2 of the first list controls the second group: unchecking it disables that group's lists
    // and clears entry (4, 19).
    setCheck(page->checkList(0), 2, false);  // 开机画面
    EXPECT_FALSE(page->checkList(1)->isEnabled());
    EXPECT_FALSE(page->orderList(1)->isEnabled());
    EXPECT_FALSE(entry(4, 19).getState());
    setCheck(page->checkList(0), 2, true);
    EXPECT_TRUE(page->orderList(1)->isEnabled());
    EXPECT_EQ(QString::fromUtf8("开机画面"), texts(page->orderList(0)).first());
    setCheck(page->checkList(1), 0, false);
    setCheck(page->checkList(1), 1, false);
    EXPECT_EQ(QStringList({QString::fromUtf8("欢迎画面"), QString::fromUtf8("退出")}), texts(page->orderList(1)));
    test_support::saveScreenshot(*page, "page_dpf_setting_menu");
}

TEST_F(MenuPages, PicturesHoldTheFramesSeparatorGlyphsAndTitleInTheirPlaces)
{
    auto page = open<PageDpfClkMenuSetting>();
    const Picture clock = picture("releases/dpf/menu/english/mainMenu/L1Clock.img");
    // 128 x 128 pixels at 2 bytes each.
    ASSERT_EQ(32768u, clock.size());
    // Row 15 is the separator: white from x 0 to 126, black at x 127.
    for (int x = 0; x < 128; ++x) {
        EXPECT_EQ(x < 127 ? kWhite : kBlack, clock.at(x, 15)) << x;
    }
    // Two colours only; the title's pixels in the band from its x on.
    bool titleDrawn = false;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int pixel = clock.at(x, y);
            ASSERT_TRUE(pixel == kBlack || pixel == kWhite) << x << "," << y;
            if (y < 15 && pixel == kWhite) {
                // The title is drawn only in rows 0-14, starting at x 45 or further right.
                EXPECT_GE(x, 45);
                titleDrawn = true;
            }
        }
    }
    EXPECT_TRUE(titleDrawn);
    // Row n: glyph n at (2, 17 + 16 (n - 1)), as the glyph file holds it.
    for (int n = 1; n <= 7; ++n) {
        const QImage glyph = Tessor::utils::loadBitmapFile((root() / ("releases/res/menu" + std::to_string(n) + ".bmp")).string());
        ASSERT_EQ(QSize(14, 13), glyph.size());
        for (int y = 0; y < 13; ++y) {
            for (int x = 0; x < 14; ++x) {
                // Only pure white glyph pixels should become kWhite; any other glyph colour maps
                // to black.
                const int expected = glyph.pixel(x, y) == qRgb(255, 255, 255) ? kWhite : kBlack;
                // Example: glyph 3 covers rows 17 + 32 = 49 to 61, in columns 2-15.
                EXPECT_EQ(expected, clock.at(2 + x, 17 + 16 * (n - 1) + y)) << n;
            }
        }
        EXPECT_EQ(kWhite, clock.at(2, 17 + 16 * (n - 1)));  // the glyph's frame
    }
    // The preview shows the picture written.
    EXPECT_EQ(QByteArray::fromStdString(clock.bytes()),
              Tessor::pelt::toDpfImage(page->preview(0)->pixmap().toImage()));
    // The display menu's rows are 15 pixels apart.
    const Picture display = picture("releases/dpf/menu/english/subMenu/Display.img");
    // Rows 2 and 4 of the display menu begin at 17 + 15 and 17 + 45.
    EXPECT_EQ(kWhite, display.at(2, 17 + 15));
    EXPECT_EQ(kWhite, display.at(2, 17 + 45));
    EXPECT_TRUE(fs::exists(root() / "releases/res/ClockMenu.bmp"));
    EXPECT_TRUE(fs::exists(root() / "releases/res/CLKDisplayMenu.bmp"));
    // Only English pictures are written while English is selected.
    EXPECT_FALSE(fs::exists(root() / "releases/dpf/menu/chinese/mainMenu/L1Clock.img"));

    page->OnBnClickedMenuConfirm();
    EXPECT_TRUE(fs::exists(root() / "releases/res/E_ClkMenu.bmp"));
    // Confirm also writes the glyph file: 8192 bytes, or 4096 pixels.
    EXPECT_EQ(8192u, readBytes(root() / "releases/dpf/menu/english/weekNum/KNUM.img").size());

    // Chinese frame: its own folder.
    m_state->LguageSel = 0;
    // After the language changes, refresh() writes the Chinese pictures into their own folder.
    page->refresh();
    EXPECT_EQ(32768u, picture("releases/dpf/menu/chinese/mainMenu/L1Clock.img").size());
}

TEST_F(MenuPages, ConfirmRebuildsTheGlyphFileInTheNewColours)
{
    auto photo = open<PageDpfPhotoMenuSetting>();
    auto settings = open<PageDpfSetMenuSetting>();
    settings->OnBnClickedMenuConfirm();
    const fs::path knum = root() / "releases/dpf/menu/english/weekNum/KNUM.img";
    auto colours = [&] {
        const std::string bytes = readBytes(knum);
        std::set<int> seen;
        // Reads only the first 14 * 13 pixels, one glyph's size, which gives the glyph colours.
        for (int i = 0; i < 14 * 13; ++i) {
            seen.insert((uint8_t(bytes[size_t(2 * i)]) << 8) | uint8_t(bytes[size_t(2 * i + 1)]));
        }
        return seen;
    };
    EXPECT_EQ((std::set<int>{kBlack, kWhite}), colours());
    m_state->BackColour = 0xFF0000;
    m_state->WordColour = 0x00FF00;
    settings->OnBnClickedMenuConfirm();
    // 24-bit colours reduce to 5-6-5 bits: 0xFF0000 becomes 0xF800 and 0x00FF00 becomes 0x07E0.
    EXPECT_EQ((std::set<int>{0xF800, 0x07E0}), colours());
    // The photo page's every refresh writes its English picture too.
    fs::remove(root() / "releases/res/E_PhotoMenu.bmp");
    photo->refresh();
    EXPECT_TRUE(fs::exists(root() / "releases/res/E_PhotoMenu.bmp"));
    test_support::saveScreenshot(*photo, "page_dpf_photo_menu");
}

// Reference screens drawn the same way, to hold the captions against.
std::string screenBytes(const DpfMenuScreen& screen)
{
    // Converted exactly as the written pictures are, so whole files can be compared.
    return Tessor::pelt::toDpfImage(screen.image()).toStdString();
}

TEST_F(MenuPages, CaptionImagesOfBothLanguages)
{
    const std::string work = root().string();
    // The glyphs are drawn in the same black and white that the reference screens below use.
    ASSERT_TRUE(DpfMenuScreen::drawGlyphs(0x000000, 0xFFFFFF, work));
    // Builds both languages: 1 (English), then 0 (Chinese).
    buildMenuImages(m_holder->getConfigInfo(), 1, work);
    buildMenuImages(m_holder->getConfigInfo(), 0, work);

    int bitmaps = 0;
    for (const auto& entry : fs::directory_iterator(root() / "releases/res")) {
        // rfind with position 0 tests for a prefix, so the glyph files named "menu..." are left
        // out of the count.
        bitmaps += entry.path().filename().string().rfind("menu", 0) != 0;
    }
    EXPECT_EQ(33, bitmaps);
    int images = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root() / "releases/dpf/menu")) {
        if (entry.path().extension() == ".img") {
            ++images;
            // Every menu picture, in any language or folder, is one full 128 x 128 screen.
            EXPECT_EQ(32768u, fs::file_size(entry.path())) << entry.path();
        }
    }
    EXPECT_EQ(34, images);

    const Picture space = picture("releases/dpf/menu/english/subMenu/Space.img");
    for (int x = 0; x < 128; ++x) {
        EXPECT_EQ(kBlack, space.at(x, 0));
        EXPECT_EQ(x < 127 ? kWhite : kBlack, space.at(x, 15)) << x;
    }
    // Space has no language-specific content, so both languages' files are the same.
    EXPECT_EQ(space.bytes(), readBytes(root() / "releases/dpf/menu/chinese/subMenu/Space.img"));

    DpfMenuScreen alarm(0x000000, 0xFFFFFF, work);
    alarm.separator();
    alarm.title("Alarm", 45);
    // A screen with only a separator and a title at x 45 must match the file byte for byte.
    EXPECT_EQ(screenBytes(alarm), picture("releases/dpf/menu/english/subMenu/Alarm2.img").bytes());

    DpfMenuScreen deleteAll(0x000000, 0xFFFFFF, work);
    deleteAll.separator();
    deleteAll.title("DELETE ALL", 30);
    deleteAll.row(0, "NO");
    deleteAll.row(1, "YES");
    deleteAll.row(2, "Exit");
    EXPECT_EQ(screenBytes(deleteAll), picture("releases/dpf/menu/english/subMenu/DeleteAll.img").bytes());

    // L1Usb: no title, no separator, two rows.
    const Picture usb = picture("releases/dpf/menu/chinese/mainMenu/L1Usb.img");
    // Rows 0-16 are all black because there is no title band and no separator.
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 128; ++x) {
            ASSERT_EQ(kBlack, usb.at(x, y)) << x << "," << y;
        }
    }
    // Rows start 16 pixels apart from y 17: the frame pixels of rows 1 and 2 are white, and the
    // third row's, at y 49, is black.
    EXPECT_EQ(kWhite, usb.at(2, 17));
    EXPECT_EQ(kWhite, usb.at(2, 33));
    EXPECT_EQ(kBlack, usb.at(2, 49));

    // The stopwatch face.
    const Picture watch = picture("releases/dpf/menu/english/subMenu/StopWatch.img");
    const struct {
        int x, y, pixel;
    } face[] = {{6, 40, kWhite},  {120, 60, kWhite}, {9, 43, kWhite},   {12, 60, kWhite},  {45, 60, kWhite},
                {48, 63, kWhite}, {49, 63, kBlack},  {45, 71, kWhite},  {46, 66, kBlack},  {1, 114, kWhite},
                {28, 125, kWhite}, {29, 125, kBlack}, {15, 120, kBlack}, {126, 125, kBlack}, {125, 125, kWhite}};
    // Spot pixels of the face; adjacent pairs such as (48, 63) and (49, 63) fix where an edge
    // falls.
    for (const auto& p : face) {
        EXPECT_EQ(p.pixel, watch.at(p.x, p.y)) << p.x << "," << p.y;
    }
}

}  // namespace
}  // namespace dpf_page_test
