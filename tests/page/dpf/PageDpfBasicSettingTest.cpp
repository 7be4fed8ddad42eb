// The photo frame's basic settings page on its own, headless.
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <vector>

#include "DpfPageFixture.h"
#include "page/base/CColorPicker.h"
#include "page/dpf/PageDpfBasicSetting.h"
#include "platform/ini/Ini.h"
#include "support/Screenshot.h"
#include "utils/EbookReflow.h"

namespace dpf_page_test {
namespace {

using Tessor::page::PageDpfBasicSetting;
using Page = PageDpfBasicSetting;

class BasicPage : public DpfPageFixture {
protected:
    void SetUp() override
    {
        DpfPageFixture::SetUp();
        // The page is created but not shown, so each test can seed the config first; what show()
        // reads then is what the controls start with.
        m_page = std::make_unique<Page>();
        m_page->holder = m_holder.get();
        // m_dpf is the config the page edits through holder: values written here before show() are
        // what it displays, and its stores can be read back here.
        m_dpf = m_holder->getConfigInfo()->getDpfConfig();
    }
    void show() { m_page->show(); }
    QString text(int id) const { return m_page->GetDlgItemText(id); }
    // A file chosen in slot 0's dialog.
    void browse(const fs::path& file)
    {
        // m_files is given the path to answer with, then slot 0's browse handler runs, so the
        // handler's file question gets this path.
        m_files->answer(QString::fromStdString(file.string()));
        m_page->OnBnClickedBrowseText(0);
    }
    // Reads the book the page wrote under the ebook folder; name is the output name, e.g.
    // notes.txt for a chosen notes.abc.
    std::string ebook(const std::string& name) const { return readBytes(root() / "releases/dpf/ebook" / name); }

    std::unique_ptr<Page> m_page;
    Sptr<Tessor::schema::DpfConfig> m_dpf;
};

// storedToColorRef swaps the red and blue bytes and drops the top byte: 0x123456 and 0xAB123456
// both become 0x563412.
TEST(BasicPageColours, StoredRgbShownBgrAndBuddyTextReadBack)
{
    EXPECT_EQ(0x563412u, Page::storedToColorRef(0x123456));
    EXPECT_EQ(0x0000FFu, Page::storedToColorRef(0xFF0000));
    EXPECT_EQ(0x563412u, Page::storedToColorRef(int32_t(0xAB123456)));  // only 24 bits count
    const struct {
        const char* text;
        int32_t stored;
    } texts[] = {{"#FF0000", 0xFF0000}, {"##123456", 0x123456}, {"#ABC", 0xABABBC},
                 {"12345678", 0x345678}, {"#GG0000", 0}, {"", 0}};
    for (const auto& t : texts) {
        EXPECT_EQ(t.stored, Page::colorTextToStored(t.text)) << t.text;
    }
    // parseHex takes an optional 0x prefix and lowercase digits; seventeen digits, more than 64
    // bits hold, give 0.
    EXPECT_EQ(0x1Fu, Page::parseHex("0x1F"));
    EXPECT_EQ(0xABu, Page::parseHex("00ab"));
    EXPECT_EQ(0u, Page::parseHex("12345678901234567"));
}

TEST(BasicPageBooks, ExtensionReplacedWhole)
{
    // The part after the last dot becomes "txt" and earlier dots stay ("b.c.text" gives
    // "b.c.txt"); a name without a dot gets ".txt" appended.
    EXPECT_EQ("story.txt", Page::ebookOutputName("story.txt"));
    EXPECT_EQ("notes.txt", Page::ebookOutputName("notes.abc"));
    EXPECT_EQ("a.txt", Page::ebookOutputName("a.markdown"));
    EXPECT_EQ("b.c.txt", Page::ebookOutputName("b.c.text"));
    EXPECT_EQ("README.txt", Page::ebookOutputName("README"));
}

TEST_F(BasicPage, ValuesTheControlsCannotShowAreNamedAndKeptUntilChanged)
{
    auto hw = m_dpf->getHwControl();
    // KeyDetLong, AutoShutVal, BackLight and BeepLength are values the sliders cannot show, and
    // PhotoDirect 7 matches no rotation; IdleVal 2000 is one its slider can show.
    hw->KeyDetLong = 70;
    hw->AutoShutVal = 31;
    hw->BackLight = 0;
    hw->IdleVal = 2000;
    hw->BeepLength = 50;
    hw->KeyDetMin = 10;
    hw->RAlarmVal = 1000;
    m_dpf->getStateControl()->PhotoDirect = 7;
    show();
    QCoreApplication::processEvents();
    // Each slider shows the nearest value it has, the edits the numbers whole.
    const struct {
        int row;
        int shown;
    } sliders[] = {{0, 60}, {5, 30}, {1, 1}, {6, 2000}, {11, 100}};
    for (const auto& s : sliders) {
        EXPECT_EQ(s.shown, m_page->slider(s.row)->value()) << s.row;
        EXPECT_EQ(QString::number(s.shown), m_page->sliderEdit(s.row)->text()) << s.row;
    }
    // The number edits show the stored values as they are, even the alarm's 1000, which lies
    // beyond its 0-999 range.
    EXPECT_EQ("10", text(Page::IDC_KEY_SHORT_MIN));
    EXPECT_EQ("1000", text(Page::IDC_RESET_ALARM));
    // PhotoDirect 7 is none of the four rotations, so no radio button is checked.
    for (int id = 0; id < 4; ++id) {
        EXPECT_FALSE(static_cast<QRadioButton*>(m_page->GetDlgItem(Page::IDC_ROTATE0 + id))->isChecked()) << id;
    }
    // All the out-of-range values are named in one message box, not one box each.
    ASSERT_EQ(1, m_boxes->texts().size());
    const QString box = m_boxes->texts().first();
    for (const char* named : {"KeyDetLong=70", "AutoShutVal=31", "BackLight=0", "BeepLength=50", "PhotoDirect=7"}) {
        EXPECT_TRUE(box.contains(named)) << named << " in " << box.toStdString();
    }
    // IdleVal fits its slider, so it is not named.
    EXPECT_FALSE(box.contains("IdleVal")) << box.toStdString();
    // Nothing is stored by showing it.
    EXPECT_EQ(70, hw->KeyDetLong);
    EXPECT_EQ(31, hw->AutoShutVal);
    EXPECT_EQ(0, hw->BackLight);
    EXPECT_EQ(10, hw->KeyDetMin);
    EXPECT_EQ(1000, hw->RAlarmVal);
    EXPECT_EQ(7, m_dpf->getStateControl()->PhotoDirect);
    // Nor by leaving an edit untouched, or moving a slider back to what it showed.
    m_page->OnEnKillfocusNumber(Page::IDC_RESET_ALARM);
    EXPECT_EQ(1000, hw->RAlarmVal);
    // Moving to 5 stores 5; moving back to 1, the position first shown for the stored 0, brings
    // back the stored 0 instead of storing 1.
    m_page->slider(1)->setValue(5);
    EXPECT_EQ(5, hw->BackLight);
    m_page->slider(1)->setValue(1);
    EXPECT_EQ(0, hw->BackLight);
    // The operator's change is stored at once.
    m_page->slider(5)->setValue(17);
    EXPECT_EQ(17, hw->AutoShutVal);
    EXPECT_EQ("17", m_page->sliderEdit(5)->text());
    // "abc" is refused: the stored 1000 stays and the edit is refilled with it.
    m_page->SetDlgItemText(Page::IDC_RESET_ALARM, "abc");
    m_page->OnEnKillfocusNumber(Page::IDC_RESET_ALARM);
    EXPECT_EQ(1000, hw->RAlarmVal);
    EXPECT_EQ("1000", text(Page::IDC_RESET_ALARM));
    m_page->SetDlgItemText(Page::IDC_RESET_ALARM, "600");
    m_page->OnEnKillfocusNumber(Page::IDC_RESET_ALARM);
    EXPECT_EQ(600, hw->RAlarmVal);
    // Clicking rotation 2 stores its index, replacing the out-of-range 7.
    static_cast<QRadioButton*>(m_page->GetDlgItem(Page::IDC_ROTATE0 + 2))->click();
    EXPECT_EQ(2, m_dpf->getStateControl()->PhotoDirect);
}

TEST_F(BasicPage, ColoursAfterTheFirstChangeAreStoredAsRgb)
{
    auto state = m_dpf->getStateControl();
    state->BackColour = 0x112233;
    // CurColour has a top byte set, to show the page stores it back cut to 24 bits.
    state->CurColour = int32_t(0xFF445566);
    state->WordColour = 0x0000FF;
    show();
    // The first change (the background handed to its picker) is not stored;
    // the other two are stored back, cut to 24 bits.
    EXPECT_EQ(0x112233, state->BackColour);
    EXPECT_EQ(0x445566, state->CurColour);
    EXPECT_EQ(0x0000FF, state->WordColour);
    // The picker holds the swapped byte order: stored 0x112233 is 0x332211 there, while its text
    // keeps the stored RGB form.
    EXPECT_EQ(0x332211u, m_page->picker(Page::IDC_BACK_PICKER)->GetColor());
    EXPECT_EQ("#112233", text(Page::IDC_BACK_COLOR));
    // 0x000000FF is red in the picker's order; the stored value and the text follow it at once as
    // 0xFF0000.
    m_page->picker(Page::IDC_BACK_PICKER)->SetColor(0x000000FF);  // red picked
    EXPECT_EQ(0xFF0000, state->BackColour);
    EXPECT_EQ("#FF0000", text(Page::IDC_BACK_COLOR));
    // The colour texts stay with the pickers: none shows on the page.
    for (const QLabel* label : m_page->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->isVisible() && label->text().startsWith('#')) << label->text().toStdString();
    }
    for (const QLineEdit* edit : m_page->findChildren<QLineEdit*>()) {
        EXPECT_FALSE(edit->isVisible() && edit->text().startsWith('#')) << edit->text().toStdString();
    }
}

TEST_F(BasicPage, NumberEditsRefuseOrClampAndShowWhatIsStored)
{
    auto hw = m_dpf->getHwControl();
    hw->KeyDetMin = 3;
    hw->KeyDetMax = 12;
    hw->RAlarmVal = 300;
    m_dpf->setMaxImagesCount(100);
    show();
    // Maps each edit's id to the config field it writes; any id not listed is the maximum photo
    // count.
    const auto stored = [&](int id) -> int {
        switch (id) {
        case Page::IDC_KEY_SHORT_MIN: return hw->KeyDetMin;
        case Page::IDC_KEY_SHORT_MAX: return hw->KeyDetMax;
        case Page::IDC_RESET_ALARM: return hw->RAlarmVal;
        default: return int(m_dpf->getMaxImagesCount());
        }
    };
    // Each refusal reads as the edit's label, this text, then its range, e.g. the key minimum with
    // "0-9".
    const QString refusal = ": Value invalid! Please enter the number ";
    const auto label = [](int id) {
        switch (id) {
        case Page::IDC_KEY_SHORT_MIN: return QString::fromUtf8("按键短按时间下限");
        case Page::IDC_KEY_SHORT_MAX: return QString::fromUtf8("按键短按时间上限");
        case Page::IDC_RESET_ALARM: return QString::fromUtf8("重新设置闹钟时间");
        default: return QString::fromUtf8("最大图片数设置");
        }
    };
    // In order: each case starts from what the one before left.
    const struct {
        int id;
        const char* typed;
        int stored;  // and shown
        const char* range;
    } cases[] = {
        {Page::IDC_KEY_SHORT_MIN, "x", 3, "0-9"},
        {Page::IDC_KEY_SHORT_MIN, "", 3, "0-9"},
        {Page::IDC_KEY_SHORT_MIN, "7", 7, nullptr},
        {Page::IDC_KEY_SHORT_MIN, "-5", 7, "0-9"},
        {Page::IDC_KEY_SHORT_MIN, "15", 7, "0-9"},
        {Page::IDC_KEY_SHORT_MAX, "-5", 12, "0-99"},
        {Page::IDC_KEY_SHORT_MAX, "100", 12, "0-99"},
        {Page::IDC_KEY_SHORT_MAX, "45", 45, nullptr},
        {Page::IDC_RESET_ALARM, "abc", 300, "0-999"},
        {Page::IDC_RESET_ALARM, "1a", 300, "0-999"},
        {Page::IDC_RESET_ALARM, "999", 999, nullptr},
        {Page::IDC_RESET_ALARM, "1000", 999, "0-999"},
        {Page::IDC_MAX_PHOTO, "20", 32, "32-2048"},
        {Page::IDC_MAX_PHOTO, "5000", 2048, "32-2048"},
        {Page::IDC_MAX_PHOTO, "x", 2048, "32-2048"},
        {Page::IDC_MAX_PHOTO, "12abc", 2048, "32-2048"},
        {Page::IDC_MAX_PHOTO, "99999999999", 2048, "32-2048"},
        {Page::IDC_MAX_PHOTO, "32", 32, nullptr},
        {Page::IDC_MAX_PHOTO, " 500 ", 500, nullptr},
    };
    for (const auto& c : cases) {
        // Cleared per case, so each case sees only the message its own input raised.
        m_boxes->clear();
        auto* edit = static_cast<QLineEdit*>(m_page->GetDlgItem(c.id));
        const int before = stored(c.id);
        // Select all and Delete empty the edit through key events before the case's text is typed.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, c.typed);
        // Whole as typed, and taken only when the operator leaves the edit.
        EXPECT_EQ(c.typed, text(c.id)) << c.id;
        // Typing alone stores nothing: the value from before is still there.
        EXPECT_EQ(before, stored(c.id)) << c.id << " " << c.typed;
        // Return is taken as leaving the edit, which is when the text is checked and stored.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(c.stored, stored(c.id)) << c.id << " " << c.typed;
        // Trimmed, since the shown text is compared only by its number.
        EXPECT_EQ(QString::number(c.stored), text(c.id).trimmed()) << c.id << " " << c.typed;
        // Either exactly the one refusal for this case, or no message at all.
        EXPECT_EQ(c.range ? QStringList{label(c.id) + refusal + c.range} : QStringList(), m_boxes->texts())
            << c.id << " " << c.typed;
    }
}

TEST_F(BasicPage, BooksAreReflowedIntoTheEbookFolderAndListed)
{
    show();
    // The first reset press unlocks the slots and relabels the button, whose label text the next
    // check expects.
    m_page->OnBnClickedReset();
    EXPECT_EQ(QString::fromUtf8("保存"), text(Page::IDC_EBOOK_RESET));
    EXPECT_TRUE(m_page->GetDlgItem(Page::IDC_EBOOK_BROWSE[0])->isEnabled());

    const std::string story = "Hello world, this is a test\r\nabc";
    writeBytes(root() / "in" / "notes.abc", story);
    browse(root() / "in" / "notes.abc");
    // The expected book is built by the same reflow routine, so this checks that the page writes
    // reflowed text, not what the reflow does.
    std::vector<unsigned char> expected;
    Tessor::utils::reflowEbookText(reinterpret_cast<const unsigned char*>(story.data()), int32_t(story.size()),
                                   &expected);
    EXPECT_EQ(std::string(expected.begin(), expected.end()), ebook("notes.txt"));
    EXPECT_EQ(QString::fromStdString((root() / "in" / "notes.abc").string()), text(Page::IDC_EBOOK_PATH[0]));
    // The frame's list records the book relative to the station folder, with backslashes.
    EXPECT_EQ(std::vector<std::string>{"releases\\dpf\\ebook\\notes.txt"}, m_dpf->getBooks());
    // The slot shows the book its button imported: typing imports nothing.
    QWidget* path = m_page->GetDlgItem(Page::IDC_EBOOK_PATH[1]);
    path->setFocus();
    QTest::keyClicks(path, "typed.txt");
    // Typing into the path edit leaves it empty, so only a browse fills a slot.
    EXPECT_EQ("", text(Page::IDC_EBOOK_PATH[1]));

    // Up to 8 MiB and what lies below the next MiB are taken; 9 MiB is not.
    writeBytes(root() / "in" / "big.txt", std::string(9000000, 'a'));
    browse(root() / "in" / "big.txt");
    EXPECT_EQ(9000000u + 449999u, ebook("big.txt").size());  // a marker after each full line but the last
    writeBytes(root() / "in" / "huge.txt", std::string(9437184, 'a'));
    browse(root() / "in" / "huge.txt");
    // The refused file is not written, its slot is emptied, and one box says why.
    EXPECT_FALSE(fs::exists(root() / "releases/dpf/ebook/huge.txt"));
    EXPECT_EQ("", text(Page::IDC_EBOOK_PATH[0]));
    EXPECT_EQ(QStringList{QString::fromUtf8("提示： 文本文件不能超过8M!")}, m_boxes->texts());

    // A file that cannot be opened empties the slot without a message.
    browse(root() / "in" / "missing.txt");
    EXPECT_EQ("", text(Page::IDC_EBOOK_PATH[0]));
    EXPECT_EQ(1, m_boxes->texts().size());
    // The filter string is the one handed to the file dialog.
    EXPECT_EQ(".txt files (*.txt)|*.txt|All Files (*.*)|*.*||", m_files->filters.first());

    // A second reset press locks the slots; a third empties the folder.
    m_page->OnBnClickedReset();
    EXPECT_EQ(QString::fromUtf8("重置"), text(Page::IDC_EBOOK_RESET));
    EXPECT_FALSE(m_page->GetDlgItem(Page::IDC_EBOOK_PATH[0])->isEnabled());
    // The third press leaves the ebook folder empty and the frame's list empty too.
    m_page->OnBnClickedReset();
    EXPECT_TRUE(fs::is_empty(root() / "releases/dpf/ebook"));
    EXPECT_TRUE(m_dpf->getBooks().empty());
}

// A book that cannot be written says whether its file could not be made or
// not be filled, and leaves the frame's list as it was.
TEST_F(BasicPage, BookThatCannotBeWrittenSaysWhy)
{
    show();
    m_page->OnBnClickedReset();
    writeBytes(root() / "in" / "notes.txt", "text");
    const struct {
        const char* blocker;  // made under the ebook folder, or empty to remove the folder
        const char* message;
    } cases[] = {
        {"", "创建文本失败"},
        {"notes.txt", "写文本文件失败"},  // a folder where the book belongs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // An empty blocker leaves the folder removed, so the book's file cannot be made;
        // "notes.txt" puts a folder where the book belongs, so it cannot be filled.
        fs::remove_all(root() / "releases/dpf/ebook");
        if (*c.blocker != '\0') {
            fs::create_directories(root() / "releases/dpf/ebook" / c.blocker);
        }
        // Counted first, so each case asserts exactly one new message.
        const qsizetype shown = m_boxes->texts().size();
        browse(root() / "in" / "notes.txt");
        ASSERT_EQ(shown + 1, m_boxes->texts().size());
        EXPECT_EQ(QString::fromUtf8(c.message), m_boxes->texts().last());
        EXPECT_TRUE(m_dpf->getBooks().empty());
        if (*c.blocker != '\0') {  // nothing left beside what was there
            // Only the blocker folder remains: no partial book is left behind.
            EXPECT_EQ(1, std::distance(fs::directory_iterator(root() / "releases/dpf/ebook"), {}));
        }
    }
}

TEST_F(BasicPage, LcdTypeCopiesItsImageAndIsRecordedAfterwards)
{
    const fs::path ini = root() / "releases/usr/etc/LCD.INI";
    // Each section except LAST_CHOICE is an LCD type; LAST_CHOICE's LCD_TYPE names the type
    // selected at show().
    writeBytes(ini, "[B_TYPE]\r\nx=1\r\n[a_type]\r\n[LAST_CHOICE]\r\nLCD_TYPE=B_TYPE\r\n[broken]\r\n");
    // Non-constant bytes, so the copy is compared byte for byte against a distinct pattern.
    std::string image(1024, '\0');
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = char(i * 7);
    }
    writeBytes(root() / "releases/code/a_type.img", image);
    show();
    QComboBox* types = m_page->lcdTypes();
    ASSERT_EQ(3, types->count());
    EXPECT_EQ("a_type", types->itemText(0));
    EXPECT_EQ("B_TYPE", types->currentText());

    // Choosing a_type copies a_type.img over VOR_6830_LCD.img and only then records a_type as the
    // last choice.
    types->setCurrentIndex(0);
    m_page->OnCbnSelchangeLcdType();
    EXPECT_EQ(image, readBytes(root() / "releases/code/VOR_6830_LCD.img"));
    char last[64] = {};
    GetPrivateProfileStringA("LAST_CHOICE", "LCD_TYPE", "NONE", last, sizeof(last), ini.c_str());
    EXPECT_STREQ("a_type", last);

    // An image that is not there keeps the active one and the choice.
    types->setCurrentIndex(2);
    ASSERT_EQ("broken", types->currentText());
    m_page->OnCbnSelchangeLcdType();
    EXPECT_EQ(1, m_boxes->texts().size());
    EXPECT_EQ(image, readBytes(root() / "releases/code/VOR_6830_LCD.img"));
    GetPrivateProfileStringA("LAST_CHOICE", "LCD_TYPE", "NONE", last, sizeof(last), ini.c_str());
    EXPECT_STREQ("a_type", last);
    test_support::saveScreenshot(*m_page, "page_dpf_basic_setting");

    // An active image that cannot be replaced is named (the reason is
    // logged), and the choice stays.
    writeBytes(root() / "releases/code/B_TYPE.img", "other");
    fs::remove(root() / "releases/code/VOR_6830_LCD.img");
    fs::create_directories(root() / "releases/code/VOR_6830_LCD.img/inside");
    types->setCurrentIndex(1);
    ASSERT_EQ("B_TYPE", types->currentText());
    m_page->OnCbnSelchangeLcdType();
    ASSERT_EQ(2, m_boxes->texts().size());
    EXPECT_EQ("Can not write the file " + QString::fromStdString((root() / "releases/code/VOR_6830_LCD.img").string()),
              m_boxes->texts().last());
    GetPrivateProfileStringA("LAST_CHOICE", "LCD_TYPE", "NONE", last, sizeof(last), ini.c_str());
    EXPECT_STREQ("a_type", last);
    // The folder standing in the way keeps its contents.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(root() / "releases/code/VOR_6830_LCD.img"), {}));
}

TEST_F(BasicPage, TheDemoStationsLcdFilesFillTheListAndThePreview)
{
    for (const char* folder : {"releases/usr/etc", "releases/code", "releases/res"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(TESSOR_SAMPLES) / folder)) {
            // rfind at position 0 is a prefix test: only files whose names start with "LCD" are
            // copied.
            if (entry.path().filename().string().rfind("LCD", 0) == 0) {
                fs::copy_file(entry.path(), root() / folder / entry.path().filename());
            }
        }
    }
    show();
    ASSERT_EQ(2, m_page->lcdTypes()->count());
    EXPECT_FALSE(m_page->lcdTypes()->currentText().isEmpty());
    // Every rotation has its picture, scaled to the preview.
    const auto* preview = static_cast<QLabel*>(m_page->GetDlgItem(Page::IDC_PREVIEW));
    QImage turns[4];
    // Each rotation button redraws the preview at the label's size and stores its index as
    // PhotoDirect.
    for (int n = 0; n < 4; ++n) {
        static_cast<QRadioButton*>(m_page->GetDlgItem(Page::IDC_ROTATE0 + n))->click();
        turns[n] = preview->pixmap().toImage();
        EXPECT_EQ(preview->size(), turns[n].size()) << n;
        EXPECT_EQ(n, m_dpf->getStateControl()->PhotoDirect);
    }
    // Rotations 0 and 1 give different pictures.
    EXPECT_NE(turns[0], turns[1]);
    test_support::saveScreenshot(*m_page, "page_dpf_basic_setting_demo_lcd");
    // The choice copies the type's image into place.
    m_page->lcdTypes()->setCurrentIndex(0);
    m_page->OnCbnSelchangeLcdType();
    EXPECT_TRUE(m_boxes->texts().isEmpty());
    // The first listed type's sample image is now the active image, with no message.
    EXPECT_EQ(readBytes(fs::path(TESSOR_SAMPLES) / "releases/code" / (m_page->lcdTypes()->itemText(0).toStdString() + ".img")),
              readBytes(root() / "releases/code/VOR_6830_LCD.img"));
}

TEST_F(BasicPage, NoLastChoiceLeavesTheTypeUnselected)
{
    writeBytes(root() / "releases/usr/etc/LCD.INI", "[one]\r\n[two]\r\n");
    show();
    EXPECT_EQ(2, m_page->lcdTypes()->count());
    // Without a LAST_CHOICE section the two types are listed and none is selected.
    EXPECT_EQ(-1, m_page->lcdTypes()->currentIndex());
}

}  // namespace
}  // namespace dpf_page_test
