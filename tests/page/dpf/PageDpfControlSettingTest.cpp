// The photo frame's control and position pages on their own, headless.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "DpfPageFixture.h"
#include "page/dpf/DpfResourceBitmaps.h"
#include "page/dpf/PageDpfControlSetting.h"
#include "page/dpf/PageDpfPositionSetting.h"
#include "support/Screenshot.h"

namespace dpf_page_test {
namespace {

using Tessor::page::PageDpfControlSetting;
using Tessor::page::PageDpfPositionSetting;
using Control = PageDpfControlSetting;

// A fixed time, so the clock previews draw the same picture on each run and can be compared.
const QDateTime kFixedClock(QDate(2009, 3, 5), QTime(7, 8, 9));

class ControlPage : public DpfPageFixture {
protected:
    void SetUp() override
    {
        DpfPageFixture::SetUp();
        m_dpf = m_holder->getConfigInfo()->getDpfConfig();
        m_page = std::make_unique<Control>();
        m_page->holder = m_holder.get();
        // The page asks these hooks for the time and for a folder; the folder hook returns
        // m_folder, which tests set before browsing, and empty means cancelled.
        m_page->clock = [] { return kFixedClock; };
        m_page->chooseFolder = [this] { return m_folder; };
    }
    QComboBox* combo(int id) const { return static_cast<QComboBox*>(m_page->GetDlgItem(id)); }
    // Sets the index, then calls the page's combo handler with the id, as an operator's pick
    // would.
    void choose(int id, int index)
    {
        combo(id)->setCurrentIndex(index);
        m_page->OnComboChanged(id);
    }
    // Entry id of menu 0, the main menu, in the frame's menu config.
    Tessor::schema::DpfMenuItem& mainEntry(int id) const { return *m_dpf->getMenuCfg()->getSubMenuItem(0, id); }
    std::set<std::string> files(const char* folder) const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root() / folder)) {
            names.insert(entry.path().filename().string());
            // Every device picture the page writes is 32768 bytes, whatever its source.
            EXPECT_EQ(32768u, fs::file_size(entry.path())) << entry.path();
        }
        return names;
    }

    Sptr<Tessor::schema::DpfConfig> m_dpf;
    std::unique_ptr<Control> m_page;
    QString m_folder;
};

TEST_F(ControlPage, SwitchesOptionsAndSlidersReachTheSettings)
{
    auto state = m_dpf->getStateControl();
    auto hw = m_dpf->getHwControl();
    state->OsdEn = true;
    state->BeepEn = false;
    state->LogoSel = 10;
    // DclkMode 7 has no row in the date mode list, so nothing is selected and it is named.
    state->DclkMode = 7;  // beyond the list
    hw->LogoMovieLen = 1;
    hw->LogoVal = 201;
    // Coordinate 5 is the date position; it is shown within the preview but kept as stored.
    m_dpf->getCoordinate(5)->Left = 64;  // date X: fifteen small cells from here leave the screen
    m_page->show();
    EXPECT_TRUE(static_cast<QCheckBox*>(m_page->GetDlgItem(1007))->isChecked());
    // The stored LogoSel 10 selects the row with this text.
    EXPECT_EQ(QString::fromUtf8("模拟时钟"), combo(Control::IDC_STARTUP)->currentText());
    EXPECT_EQ(-1, combo(Control::IDC_DATE_MODE)->currentIndex());
    EXPECT_EQ(QStringList({QString::fromUtf8("中文"), QString::fromUtf8("英文")}),
              (QStringList{combo(Control::IDC_LANGUAGE)->itemText(0), combo(Control::IDC_LANGUAGE)->itemText(1)}));
    // Shown as near as the sliders go, kept as stored, and named.
    EXPECT_EQ(1, hw->LogoMovieLen);
    EXPECT_EQ(201, hw->LogoVal);
    EXPECT_EQ(7, state->DclkMode);
    // The nearest slider values: 2 for LogoMovieLen 1, 200 for LogoVal 201; both stay stored as
    // they were.
    EXPECT_EQ("2", m_page->GetDlgItemText(1259));
    EXPECT_EQ("200", m_page->GetDlgItemText(1266));
    QCoreApplication::processEvents();
    ASSERT_EQ(1, m_boxes->texts().size());
    // One box names all four; the date X is named as DateRowMin.
    for (const char* named : {"LogoMovieLen=1", "LogoVal=201", "DclkMode=7", "DateRowMin=64"}) {
        EXPECT_TRUE(m_boxes->texts().first().contains(named)) << named;
    }

    // The box is checked first, then switch 4's handler reads it and stores BeepEn.
    static_cast<QCheckBox*>(m_page->GetDlgItem(1009))->setChecked(true);
    m_page->OnSwitchClicked(4);
    EXPECT_TRUE(state->BeepEn);
    // Startup row 3 stores code 13: the rows map to codes, not to their indices.
    choose(Control::IDC_STARTUP, 3);
    EXPECT_EQ(13, state->LogoSel);
    choose(Control::IDC_STOPWATCH, 1);
    EXPECT_TRUE(state->WatchMode);
    choose(Control::IDC_LANGUAGE, 1);
    EXPECT_EQ(1, state->LguageSel);
    choose(Control::IDC_KEY_PIN, 2);
    EXPECT_EQ(2, state->KeyPinType);
    // previewCount counts redraws: a date mode change redraws once.
    const int previews = m_page->previewCount();
    choose(Control::IDC_DATE_MODE, 1);
    EXPECT_EQ(1, state->DclkMode);
    EXPECT_EQ(previews + 1, m_page->previewCount());
    static_cast<QSlider*>(m_page->GetDlgItem(Control::IDC_MOVIE_LEN_SLIDER))->setValue(9);
    EXPECT_EQ(9, hw->LogoMovieLen);

    // The clock positions: stored at once, the preview redrawn. A stored
    // position the preview bounds is shown within it and kept.
    EXPECT_EQ(126 - 15 * Tessor::page::DpfResourceBitmaps::SMALL_CELL.width(), m_page->upDown(Control::IDC_DATE_X)->value());
    EXPECT_EQ(64, m_dpf->getCoordinate(5)->Left);
    // Each position change is stored at once, coordinate 4 for the time and 5 for the date.
    m_page->upDown(Control::IDC_TIME_X)->setValue(10);
    EXPECT_EQ(10, m_dpf->getCoordinate(4)->Left);
    m_page->upDown(Control::IDC_DATE_Y)->setValue(90);
    EXPECT_EQ(90, m_dpf->getCoordinate(5)->Top);
    test_support::saveScreenshot(*m_page, "page_dpf_control_setting");
}

TEST_F(ControlPage, AStartupCodeWithoutRowSelectsNoneAndStoresNothing)
{
    m_dpf->getStateControl()->LogoSel = 5;
    m_page->show();
    QCoreApplication::processEvents();
    // Code 5 has no row: nothing is selected, LogoSel keeps 5, and one box names it.
    EXPECT_EQ(-1, combo(Control::IDC_STARTUP)->currentIndex());
    EXPECT_EQ(5, m_dpf->getStateControl()->LogoSel);
    ASSERT_EQ(1, m_boxes->texts().size());
    EXPECT_TRUE(m_boxes->texts().first().contains("LogoSel=5"));
}

TEST_F(ControlPage, MainMenuKeyOrderAfterCheckAndDrag)
{
    m_page->show();
    QListWidget* checks = m_page->mainChecks();
    // Unchecking item 1 turns off main entry 1's state; checking it again turns it back on.
    ASSERT_EQ(4, checks->count());
    checks->item(1)->setCheckState(Qt::Unchecked);  // 图片菜单
    EXPECT_FALSE(mainEntry(1).getState());
    checks->item(1)->setCheckState(Qt::Checked);
    QListWidget* order = m_page->mainOrder();
    EXPECT_EQ(QString::fromUtf8("图片菜单"), order->item(0)->text());
    // Photo 1, clock 2, e-book 3, settings 4, exit 5.
    EXPECT_EQ(1, mainEntry(1).getPosition());
    EXPECT_EQ(2, mainEntry(0).getPosition());
    EXPECT_EQ(5, mainEntry(5).getPosition());
    EXPECT_EQ(2, mainEntry(0).getSubFun());  // place 1 shows the photo menu (row 2)
    EXPECT_EQ(1, mainEntry(1).getSubFun());

    // Dragged: exit to the top.
    order->insertItem(0, order->takeItem(4));
    m_page->OnLbnKillfocusMainOrder();
    EXPECT_EQ(1, mainEntry(5).getPosition());
    EXPECT_EQ(5, mainEntry(0).getSubFun());  // place 1 shows the exit (row 5)
    // Exit row 1 stores style 1 on the main menu list.
    combo(Control::IDC_MAIN_EXIT)->setCurrentIndex(1);
    m_page->OnCbnSelchangeMainExit();
    EXPECT_EQ(1, m_dpf->getMenuCfg()->getMenuList(0)->getStyle());
}

TEST_F(ControlPage, LogoAnimationAndPhotosBecomeDevicePictures)
{
    m_page->show();
    // A name the profile's code page cannot write is not taken.
    writePicture(root() / "in" / "l\u00f6go.png", Qt::green);
    m_files->answer(QString::fromStdString((root() / "in" / "l\u00f6go.png").string()));
    m_page->OnBnClickedBrowseLogo();
    EXPECT_EQ(QStringList{QString::fromUtf8("开机图片位置: The text holds a character the code page cannot write!")},
              m_boxes->texts());
    EXPECT_FALSE(fs::exists(root() / "releases/dpf/menu/english/logo/Logo.img"));
    EXPECT_EQ("", m_page->GetDlgItemText(Control::IDC_LOGO_PATH));
    EXPECT_EQ("", m_dpf->getStartPicPath());
    // The picture is written as Logo.img and the source path recorded as the start picture.
    writePicture(root() / "in" / "logo.png", Qt::green);
    m_files->answer(QString::fromStdString((root() / "in" / "logo.png").string()));
    m_page->OnBnClickedBrowseLogo();
    EXPECT_EQ(std::set<std::string>{"Logo.img"}, files("releases/dpf/menu/english/logo"));
    EXPECT_EQ((root() / "in" / "logo.png").string(), m_dpf->getStartPicPath());

    // Only ".jpg", ".bmp" and ".gif" as written, each under its own name.
    const fs::path movie = root() / "movie-in";
    writePicture(movie / "a.jpg", Qt::red, "JPG");
    writePicture(movie / "b.BMP", Qt::red, "BMP");
    writeTinyGif(movie / "c.gif");
    writeBytes(movie / "d.txt", "text");
    writeBytes(root() / "releases/dpf/movie/old.img", "stale");
    m_dpf->getHwControl()->LogoMovieLen = 16;
    // The trailing slash is kept in the path edit as chosen.
    m_folder = QString::fromStdString(movie.string()) + "/";
    m_page->OnBnClickedBrowseMovieFolder();
    EXPECT_EQ((std::set<std::string>{"a.img", "c.img"}), files("releases/dpf/movie"));
    EXPECT_EQ(m_folder, m_page->GetDlgItemText(Control::IDC_MOVIE_PATH));
    EXPECT_EQ(2u, m_dpf->getMovies().size());

    // The limits: the animation length and the photo count.
    const fs::path five = root() / "five";
    for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"}) {
        writePicture(five / name, Qt::blue, "BMP");
    }
    // With LogoMovieLen 2 only two of five are taken, 1 and 2, replacing the earlier a and c.
    m_folder = QString::fromStdString(five.string());
    m_dpf->getHwControl()->LogoMovieLen = 2;
    m_page->OnBnClickedBrowseMovieFolder();
    EXPECT_EQ((std::set<std::string>{"1.img", "2.img"}), files("releases/dpf/movie"));
    // The photo browse uses the same folder from the hook; MaxImagesCount 3 takes the first three.
    m_dpf->setMaxImagesCount(3);
    m_page->OnBnClickedBrowsePhotoFolder();
    EXPECT_EQ((std::set<std::string>{"1.img", "2.img", "3.img"}), files("releases/dpf/photo"));
    EXPECT_EQ(3u, m_dpf->getPhotos().size());

    // A cancelled choice changes nothing.
    m_folder.clear();
    m_page->OnBnClickedBrowsePhotoFolder();
    EXPECT_EQ(3u, files("releases/dpf/photo").size());
}

class PositionPage : public DpfPageFixture {
protected:
    void SetUp() override
    {
        DpfPageFixture::SetUp();
        m_dpf = m_holder->getConfigInfo()->getDpfConfig();
        m_page = std::make_unique<PageDpfPositionSetting>();
        m_page->holder = m_holder.get();
        // Unlike the control page, no folder hook is set; only the clock is fixed.
        m_page->clock = [] { return kFixedClock; };
    }
    Sptr<Tessor::schema::DpfConfig> m_dpf;
    std::unique_ptr<PageDpfPositionSetting> m_page;
};

TEST_F(PositionPage, PositionsPastTheirRangesAreNamedAndKept)
{
    // Coordinate 8 Left 60 shows 45 and coordinate 7 Top 120 shows 100, the most each box takes;
    // coordinate 9 Top 0 shows 1.
    m_dpf->getCoordinate(8)->Left = 60;
    m_dpf->getCoordinate(7)->Top = 120;
    m_dpf->getCoordinate(9)->Top = 0;
    m_dpf->getCoordinate(1)->Left = 0;  // AlarmRowMin
    m_page->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(45, m_page->upDown(8, true)->value());
    EXPECT_EQ(100, m_page->upDown(7, false)->value());
    // The previews keep the calendar from 1.
    EXPECT_EQ(1, m_page->upDown(9, false)->minimum());
    EXPECT_EQ(1, m_page->upDown(9, false)->value());
    // Showing clamps only the boxes; the stored values stay, and one box names all four.
    EXPECT_EQ(60, m_dpf->getCoordinate(8)->Left);
    EXPECT_EQ(120, m_dpf->getCoordinate(7)->Top);
    EXPECT_EQ(0, m_dpf->getCoordinate(9)->Top);
    EXPECT_EQ(0, m_dpf->getCoordinate(1)->Left);
    ASSERT_EQ(1, m_boxes->texts().size());
    for (const char* named : {"CarlRowMin=60", "MovieColMin=120", "CarlDateColMin=0", "AlarmRowMin=0"}) {
        EXPECT_TRUE(m_boxes->texts().first().contains(named)) << named;
    }
    // A change stores at once, here within the calendar's 1 lower bound.
    m_page->upDown(9, false)->setValue(5);
    EXPECT_EQ(5, m_dpf->getCoordinate(9)->Top);
    test_support::saveScreenshot(*m_page, "page_dpf_position_setting");
}

TEST_F(PositionPage, ThePreviewsDrawWhatThePositionsShow)
{
    // Coordinate 6 is the alarm digits, 9 the calendar's date, 3 the picture number; each is shown
    // bounded and kept.
    m_dpf->getCoordinate(6)->Left = 84;  // alarm digits: five large cells from here leave the screen
    m_dpf->getCoordinate(9)->Left = 100;  // the calendar's date
    m_dpf->getCoordinate(3)->Top = 120;  // picture number
    m_page->show();
    // 126 minus five large cells is the largest X that keeps the alarm's five cells on the screen.
    EXPECT_EQ(126 - 5 * Tessor::page::DpfResourceBitmaps::LARGE_CELL.width(), m_page->upDown(6, true)->value());
    // The date is drawn whole, "yyyy/MM/dd", and stays on the screen.
    EXPECT_EQ(126 - 10 * Tessor::page::DpfResourceBitmaps::SMALL_CELL.width(), m_page->upDown(9, true)->value());
    EXPECT_EQ(84, m_dpf->getCoordinate(6)->Left);
    // The first previews already draw the items where they are stored.
    EXPECT_EQ(m_page->preview(PageDpfPositionSetting::TIME_PREVIEW)->pixmap().toImage(),
              QPixmap::fromImage(m_page->drawTimePreview()).toImage());
    EXPECT_EQ(m_page->preview(PageDpfPositionSetting::DATE_PREVIEW)->pixmap().toImage(),
              QPixmap::fromImage(m_page->drawDatePreview()).toImage());
    test_support::saveScreenshot(*m_page, "page_dpf_position_setting_bounded");
}

TEST_F(PositionPage, ANumberTypedPastTheRangeIsClampedAndStoredAsShown)
{
    m_page->show();
    // In order: each case starts from what the one before left.
    const struct {
        int item;
        bool x;
        const char* typed;
        int stored;  // and shown
    } cases[] = {
        {0, true, "999", 127},                    // OSD X, 0..127
        {0, true, "99999999999999999999", 127},   // beyond 64 bits
        {0, true, "42", 42},
        {0, true, "4x", 4},                       // a letter is no digit
        {7, false, "150", 100},                   // animation Y, 0..100
        {9, false, "115", 112},                   // calendar date Y, bounded by its preview
        {9, false, "-3", 1},                      // the previews' lower bound
        {9, false, "", 1},                        // emptied and left: the value again
    };
    for (const auto& c : cases) {
        QSpinBox* box = m_page->upDown(c.item, c.x);
        // Focus, emptying, typing, Return and losing focus follow an operator's edit; the value is
        // stored and shown only after it.
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        box->clearFocus();
        const Tessor::schema::ItemCoordinate* at = m_dpf->getCoordinate(c.item);
        EXPECT_EQ(c.stored, c.x ? at->Left : at->Top) << c.typed;
        EXPECT_EQ(QString::number(c.stored), box->text()) << c.typed;
        EXPECT_EQ(c.stored, box->value()) << c.typed;
    }
}

TEST_F(PositionPage, OnlyItemsWithAPreviewRedrawIt)
{
    m_page->show();
    const int time = m_page->previewCount(PageDpfPositionSetting::TIME_PREVIEW);
    const int date = m_page->previewCount(PageDpfPositionSetting::DATE_PREVIEW);
    // The OSD has no preview, so the count stays; the battery redraws the time preview once and
    // the calendar's year-month the date preview once.
    m_page->upDown(0, true)->setValue(33);  // OSD
    EXPECT_EQ(33, m_dpf->getCoordinate(0)->Left);
    EXPECT_EQ(time, m_page->previewCount(PageDpfPositionSetting::TIME_PREVIEW));
    m_page->upDown(2, true)->setValue(12);  // battery
    EXPECT_EQ(12, m_dpf->getCoordinate(2)->Left);
    EXPECT_EQ(time + 1, m_page->previewCount(PageDpfPositionSetting::TIME_PREVIEW));
    m_page->upDown(8, false)->setValue(3);  // calendar year-month
    EXPECT_EQ(3, m_dpf->getCoordinate(8)->Top);
    EXPECT_EQ(date + 1, m_page->previewCount(PageDpfPositionSetting::DATE_PREVIEW));
}

}  // namespace
}  // namespace dpf_page_test
