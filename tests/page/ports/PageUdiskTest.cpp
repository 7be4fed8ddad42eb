// The production-settings page on a factory station of two ports: input
// filters, the serial start, flash selection by part number, Apply and Save
// with the settings handed to every port and stored, the external code
// image, and the hot keys that add and remove the hidden pages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "page/ports/CFlashConfigPage.h"
#include "page/base/FlashPartTable.h"
#include "page/ports/PageMp3Setting.h"
#include "page/ports/PageProgress.h"
#include "page/ports/PageUdisk.h"
#include "platform/ini/Ini.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/MessageBox.h"
#include "usb/station/DeviceTexts.h"
#include "shell/Station.h"
#include "support/FileWrites.h"
#include "support/QtApp.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"
#include "usb/profile/ProfileMp3.h"
#include "usb/profile/ProfileUser.h"
#include "usb/profile/uniSerialNO.h"
#include "core/HostPath.h"

namespace {

using namespace Tessor;
using page::PageUdisk;
namespace fs = std::filesystem;

// Fixture in which each test runs in a fresh temporary working folder with a two-port factory
// station. The engine's UserSetting, Mp3Config and DpfConfig profiles are copied aside in SetUp
// and back in TearDown, so what Save stores in one test does not leak into the next. Message boxes
// and file dialogs go to headless services that the test reads and scripts.
class UdiskPage : public ::testing::Test {
protected:
    // Qt needs its application object before any widget exists, so it is made once for the suite.
    static void SetUpTestSuite() { test_support::qtApp(); }

    void SetUp() override
    {
        // Both services are installed before the station opens, so boxes raised while the page
        // loads are collected too.
        mfc::setMessageBoxService(m_boxes);
        mfc::setFileDialogService(m_files);
        const std::string engine = engine_test::EngineEnvironment::instance().folder();
        // Only profiles that exist are kept. The fresh m_kept folder holds none, so copy_file
        // without overwrite cannot hit an existing target.
        for (const char* file : {"UserSetting.ini", "Mp3Config.ini", "DpfConfig.ini"}) {
            if (fs::exists(engine + "/" + file)) {
                fs::copy_file(engine + "/" + file, m_kept.path() + "/" + file);
            }
        }
        // The previous current directory is kept so that TearDown can return to it. The test
        // itself reads the station's code image from releases/code under the working folder.
        m_oldDir = fs::current_path();
        // These folders are made ahead: the code image is copied into releases/code, and one test
        // checks that no profile appears under releases/usr/etc.
        fs::create_directories(fs::path(m_work.path()) / "releases/usr/etc");
        fs::create_directories(fs::path(m_work.path()) / "releases/code");
        fs::current_path(m_work.path());
        openStation();
    }
    // A station of two ports on the stored settings, its settings page shown.
    void openStation()
    {
        // The old station is destroyed before the new one is built, so two stations never exist at
        // once and the new one reads the settings as last stored.
        m_station.reset();
        m_station = std::make_unique<bridge_test::SheetStation>(2, schema::FUNCTION_FACTORY);
        sheet().show();
        // Page 1 is the production-settings page, and page 0 is the production page that
        // production() returns.
        sheet().SetActivePage(1);
        m_page = dynamic_cast<PageUdisk*>(sheet().GetPage(1));
        // An ASSERT inside a void helper only returns from the helper, so callers that must stop
        // wrap openStation in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(nullptr, m_page);
    }
    void TearDown() override
    {
        // The station is destroyed while the working folder is still the current directory.
        m_station.reset();
        fs::current_path(m_oldDir);
        const std::string engine = engine_test::EngineEnvironment::instance().folder();
        // Each kept profile is copied back with overwrite, which undoes what the test stored.
        // Profiles that did not exist before are not removed.
        for (const auto& entry : fs::directory_iterator(m_kept.path())) {
            fs::copy_file(entry.path(), engine + "/" + entry.path().filename().string(),
                          fs::copy_options::overwrite_existing);
        }
    }

    // The sheet holds the pages in order: production, settings, then any hidden pages the hot keys
    // add.
    shell::WndMavikMain& sheet() { return m_station->sheet(); }
    page::PageProgress& production() { return *dynamic_cast<page::PageProgress*>(sheet().GetPage(0)); }
    // These are static casts, so each id must name a control of that kind.
    QLineEdit& edit(int id) { return *static_cast<QLineEdit*>(m_page->GetDlgItem(id)); }
    QComboBox& combo(int id) { return *static_cast<QComboBox*>(m_page->GetDlgItem(id)); }
    QAbstractButton& button(int id) { return *static_cast<QAbstractButton*>(m_page->GetDlgItem(id)); }
    // This is the settings object the page edits, not a port's copy. Ports get copies of their own
    // only when Apply or Save hands them out.
    Sptr<schema::ConfigInfo> settings() { return m_page->holder->getConfigInfo(); }
    // What the station's user profile keeps under `key`.
    static std::string kept(const char* key)
    {
        // Zero-filled and passed with its size. A key that is absent gives the "" default.
        char value[261] = {};
        GetPrivateProfileStringA("SettingInformation", key, "", value, sizeof value,
                                 schema::UsbConfiguration::instance()->getUserFileName().c_str());
        return value;
    }
    // The station's serial counter, which the page's settings carry.
    schema::uniSerialNO& counter() { return *settings()->getSerialNumbers(); }
    // Replaces the edit's text by typing, as the operator does.
    void typeInto(int id, const QString& text)
    {
        // Select all and Delete empty the edit by key, and keyClicks types each character. The
        // text goes through the page's input filters and counts as typed, which setText does not.
        edit(id).selectAll();
        QTest::keyClick(&edit(id), Qt::Key_Delete);
        QTest::keyClicks(&edit(id), text);
    }
    void pressControl(Qt::Key key)
    {
        // Hot keys are sent to the vendor edit with Control held. The hot key test checks that the
        // edit's text stays as it was.
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(&edit(PageUdisk::IDC_VENDOR_TEXT), &press);
    }

    // Holds the profile backups and the files tests make outside the working folder.
    test_support::TempFolder m_kept;
    // The working folder is current for the whole test, and the station's releases tree lives
    // under it.
    test_support::TempFolder m_work;
    fs::path m_oldDir;
    std::shared_ptr<mfc::HeadlessMessageBoxes> m_boxes = std::make_shared<mfc::HeadlessMessageBoxes>();
    std::shared_ptr<mfc::ScriptedFileDialogs> m_files = std::make_shared<mfc::ScriptedFileDialogs>();
    // Held by pointer so openStation can replace the station in the middle of a test.
    std::unique_ptr<bridge_test::SheetStation> m_station;
    // Points into the current station's sheet, so openStation sets it again after each rebuild.
    PageUdisk* m_page = nullptr;
};

TEST_F(UdiskPage, TheDefaultPasswordIsHiddenWithItsLabel)
{
    // The password edit and its label are both hidden on a default station.
    EXPECT_FALSE(m_page->GetDlgItem(PageUdisk::IDC_PASSWORD)->isVisible());
    EXPECT_FALSE(m_page->GetDlgItem(page::PageSetting::PASSWORD_LABEL)->isVisible());
}

TEST_F(UdiskPage, TheHiddenControlsStayHiddenAndGoWithThePage)
{
    const int ids[] = {PageUdisk::IDC_LED_STATUS, PageUdisk::IDC_LED_FREQUENCY, PageUdisk::IDC_BLOCK_MODE,
                       PageUdisk::IDC_AUTO_START, PageUdisk::POLICY_RATIONAL_RADIO, PageUdisk::POLICY_RATIONAL_RADIO + 1};
    // A QPointer becomes null when its widget is deleted, so once the station is gone each pointer
    // being null shows the hidden controls were destroyed with the page.
    std::vector<QPointer<QWidget>> hidden;
    for (const int id : ids) {
        QWidget* control = m_page->GetDlgItem(id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_FALSE(control->isVisible()) << id;
        hidden.emplace_back(control);
    }
    // Only the station goes. The controls must not outlive it.
    m_station.reset();
    for (const QPointer<QWidget>& control : hidden) {
        EXPECT_TRUE(control.isNull());
    }
}

TEST_F(UdiskPage, TextEditsAreCutAtTheirLimitAndFirstForbiddenCharacter)
{
    struct Case {
        int id;
        QString typed;
        QString kept;
    };
    // Each case gives the text pasted or inserted and what the edit keeps: "VENDOR-NAME" is cut to
    // eight characters, the product stops before the first character the page forbids there, and
    // the é label is kept whole.
    const Case cases[] = {
        {PageUdisk::IDC_VENDOR_TEXT, "VENDOR-NAME", "VENDOR-N"},
        {PageUdisk::IDC_PRODUCT_TEXT, "AB" + QString::fromUtf8("中") + "C", "AB"},
        {PageUdisk::IDC_SN_LABEL, QString::fromUtf8("é") + "1234567", QString::fromUtf8("é") + "1234567"},
        {PageUdisk::IDC_PASSWORD, "secret-word", "secret-w"},
        {1179, "abcde" + QString::fromUtf8("中文汉字"), "abcde" + QString::fromUtf8("中文汉")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        edit(c.id).selectAll();
        // Visible edits get a real Ctrl+V through the clipboard. The hidden password edit is
        // filled with insert() instead.
        if (edit(c.id).isVisible()) {
            QApplication::clipboard()->setText(c.typed);
            QTest::keyClick(&edit(c.id), Qt::Key_V, Qt::ControlModifier);
        } else {
            edit(c.id).insert(c.typed);
        }
        EXPECT_EQ(c.kept, edit(c.id).text());
        // After the cut, the cursor sits at the end of the text that was kept.
        EXPECT_EQ(c.kept.size(), edit(c.id).cursorPosition());
    }
    // The page's settings take each edit at once, without Apply or Save.
    EXPECT_EQ("VENDOR-N", settings()->getVendorString());
    EXPECT_EQ("AB", settings()->getProductString());
    EXPECT_EQ("\xA8\xA6" "1234567", settings()->getSerialNoLabel());  // é in the code page
    EXPECT_EQ("secret-w", settings()->getPassword());
}

// Every number edit of the page is taken when Apply or Save uses it: text
// that is no number it can take is refused with its range, the edit shows
// the kept value again, and nothing is handed out, stored or reseeded.
TEST_F(UdiskPage, NumberEditsRefuseWhatTheyCannotTakeWithTheirRange)
{
    // Each refusal names the field, then this text, then the field's range. The serial start takes
    // up to eight decimal digits, the codes take hex up to FFFF, and capacities take MB up to
    // 1048575.
    const QString refusal = "Value invalid! Please enter the number ";
    const QString start = "Start Number: " + refusal + "0-99999999";
    const QString vendor = "Vendor Code: " + refusal + "0-FFFF";
    const QString capacity = "Capacity: " + refusal + "0-1048575";
    const QString partition = "Partition1 Capacity: " + refusal + "0-1048575";
    const QString fixed = "Fix Capacity: " + refusal + "0-1048575";
    const struct {
        int id;
        const char* typed;
        QString box;
    } cases[] = {
        {PageUdisk::IDC_SN_START, "", start},
        {PageUdisk::IDC_SN_START, "abc", start},
        {PageUdisk::IDC_SN_START, "1e3", start},
        {PageUdisk::IDC_SN_START, "-1", start},
        {PageUdisk::IDC_SN_START, "123456789", start},
        {PageUdisk::IDC_SN_START, "12 34", start},
        {PageUdisk::IDC_VENDOR_CODE, "", vendor},
        {PageUdisk::IDC_VENDOR_CODE, "12G4", vendor},
        {PageUdisk::IDC_VENDOR_CODE, "10000", vendor},
        {PageUdisk::IDC_VENDOR_CODE, "0x12", vendor},
        {PageUdisk::IDC_VENDOR_CODE, "-1", vendor},
        {PageUdisk::IDC_PRODUCT_CODE, "", "Product Code: " + refusal + "0-FFFF"},
        {1173, "3000000", capacity},
        {1173, "abc", capacity},
        {1173, "-20", capacity},
        {1173, "", capacity},
        {1173, "1e3", capacity},
        {1176, "3000000", partition},
        {1176, "abc", partition},
        {1176, "-20", partition},
        {1176, "1e3", partition},
        {page::PageSetting::FIXED_CAPACITY_EDIT, "", fixed},
        {page::PageSetting::FIXED_CAPACITY_EDIT, "1e3", fixed},
    };
    // This engine-folder profile is the one Save writes.
    const std::string profile = engine_test::EngineEnvironment::instance().folder() + "/UserSetting.ini";
    // The cases cover blanks, letters, exponent forms, signs, too many digits, inner blanks,
    // values past the range and, for the codes, a 0x prefix, which the vendor code refuses.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " [" + c.typed + "]");
        // Each case starts with the settings page shown.
        sheet().SetActivePage(1);
        m_boxes->clear();
        // Taken before typing: the profile's bytes, the counter's next number, port 0's handed-out
        // settings and the edit's text. A refused Save must leave all four as they were.
        const std::string stored = test_support::readFile(profile);
        const std::optional<uint32_t> next = counter().peekSerialNO();
        const Sptr<schema::ConfigInfo> handedOut = m_station->record(0).getRunSettings();
        const QString shown = edit(c.id).text();
        typeInto(c.id, c.typed);
        // Nothing is taken while the operator types.
        EXPECT_EQ(next, counter().peekSerialNO());
        // The button is clicked rather than OnClickedSave being called, so the click's connection
        // is covered too.
        QTest::mouseClick(&button(PageUdisk::IDC_SAVE), Qt::LeftButton);
        // A single box holds the field's name and its range.
        EXPECT_EQ(QStringList{c.box}, m_boxes->texts());
        EXPECT_EQ(shown, edit(c.id).text());
        EXPECT_EQ(stored, test_support::readFile(profile));
        EXPECT_EQ(next, counter().peekSerialNO());
        // The same object is compared, so no new copy was handed to the port.
        EXPECT_EQ(handedOut.get(), m_station->record(0).getRunSettings().get());
    }

    // What they can take, blanks around it aside, is handed out and saved.
    const struct {
        int id;
        const char* typed;
    } taken[] = {{PageUdisk::IDC_SN_START, " 00000077"}, {PageUdisk::IDC_VENDOR_CODE, "1e3"},
                 {PageUdisk::IDC_PRODUCT_CODE, "ffff"}, {1173, "1000"}, {1176, ""},
                 {page::PageSetting::FIXED_CAPACITY_EDIT, " 300 "}};
    sheet().SetActivePage(1);
    m_boxes->clear();
    for (const auto& t : taken) {
        typeInto(t.id, t.typed);
    }
    // All six fields are taken in one Save, with no box shown.
    QTest::mouseClick(&button(PageUdisk::IDC_SAVE), Qt::LeftButton);
    EXPECT_EQ(QStringList(), m_boxes->texts());
    // The typed start reseeds the counter at Save, so the next number is 77.
    EXPECT_EQ(77u, counter().peekSerialNO());
    const Sptr<schema::ConfigInfo> port = m_station->record(0).getRunSettings();
    Sptr<schema::ConfigInfo> saved = usb::ProfileUser("SettingInformation").getConfigInfo();
    // Port 0's copy and the profile read back must carry the same values.
    for (const Sptr<schema::ConfigInfo>& read : {port, saved}) {
        EXPECT_EQ(0x1E3, read->getVendorCode());
        EXPECT_EQ(0xFFFF, read->getProductCode());
        EXPECT_EQ(77u, read->getSerialNumbers()->peekSerialNO());
        // Capacities are typed in MB and kept times 2048, so 1000 becomes 2,048,000.
        EXPECT_EQ(1000 * 2048, read->getRealCapacity());
        EXPECT_EQ(300 * 2048, read->getConfigCapacity());
    }
    // The edit is rewritten as eight zero-padded digits, without the leading blank.
    EXPECT_EQ("00000077", edit(PageUdisk::IDC_SN_START).text());
}

TEST_F(UdiskPage, ATypedSerialStartSeedsTheCounterAtApply)
{
    typeInto(PageUdisk::IDC_SN_START, "00000123");
    // A typed start seeds the counter at Apply, so the next number is 123.
    ASSERT_TRUE(m_page->OnClickedApply());
    EXPECT_EQ(123u, counter().peekSerialNO());

    // A start only shown is no typing: Apply leaves the counter where the
    // devices took it.
    ASSERT_TRUE(counter().takeSerialNO().result().ok());
    // Showing the page again refills the edit. Apply must not reseed from text that was only
    // shown, so the counter stays at 124.
    sheet().SetActivePage(1);
    ASSERT_TRUE(m_page->OnClickedApply());
    EXPECT_EQ(124u, counter().peekSerialNO());

    // In the incrementing mode the page shows the counter's next number when
    // it comes up, unless the operator typed one; used up, no number but
    // what the operator is to do.
    button(PageUdisk::IDC_SN_INC).click();
    typeInto(PageUdisk::IDC_SN_START, "99999999");
    // Leaving and coming back shows the page again. The typed 99999999 is kept instead of the
    // counter's next number.
    sheet().SetActivePage(0);
    sheet().SetActivePage(1);
    EXPECT_EQ("99999999", edit(PageUdisk::IDC_SN_START).text());
    ASSERT_TRUE(m_page->OnClickedApply());
    // 99999999 is the last eight-digit number, so once a device takes it the counter is used up.
    const auto last = counter().takeSerialNO();
    ASSERT_TRUE(last.result().ok());
    EXPECT_EQ(99999999u, last.number());
    sheet().SetActivePage(0);
    sheet().SetActivePage(1);
    // Shown again with the counter used up, the edit is empty, its placeholder tells the operator
    // what to do, and a further take fails.
    EXPECT_EQ("", edit(PageUdisk::IDC_SN_START).text());
    EXPECT_EQ("All serial numbers up to 99999999 are used, set a new start number!",
              edit(PageUdisk::IDC_SN_START).placeholderText());
    EXPECT_FALSE(counter().takeSerialNO().result().ok());
    // A new start shows again.
    typeInto(PageUdisk::IDC_SN_START, "00000005");
    ASSERT_TRUE(m_page->OnClickedApply());
    sheet().SetActivePage(0);
    sheet().SetActivePage(1);
    EXPECT_EQ("00000005", edit(PageUdisk::IDC_SN_START).text());
}

TEST_F(UdiskPage, PriorityAndManualFlashSelection)
{
    // Of the three priority indexes tried, only index 1 enables the half-volume control.
    for (const auto& [priority, halfVolume] : {std::pair{3, false}, std::pair{1, true}, std::pair{0, false}}) {
        combo(PageUdisk::IDC_PRIORITY).setCurrentIndex(priority);
        // The handler is called right after each index change, so each result belongs to that
        // index.
        m_page->OnSelChangePriority();
        EXPECT_EQ(halfVolume, m_page->GetDlgItem(PageUdisk::IDC_HALF_VOLUME)->isEnabled()) << priority;
    }
    // The part combo stays disabled until manual selection is on.
    EXPECT_FALSE(m_page->GetDlgItem(PageUdisk::IDC_FLASH_MODEL)->isEnabled());
    // Turning manual selection on resets to one chip per disk, single channel, and the combo's
    // current part as the model.
    button(PageUdisk::IDC_MANUAL).click();
    EXPECT_TRUE(m_page->holder->manualSelection);
    EXPECT_TRUE(m_page->GetDlgItem(PageUdisk::IDC_FLASH_MODEL)->isEnabled());
    EXPECT_EQ(1, m_page->holder->chipsPerDisk);
    EXPECT_FALSE(m_page->holder->dualChannel);
    EXPECT_TRUE(button(PageUdisk::IDC_SINGLE).isChecked());
    EXPECT_EQ(combo(PageUdisk::IDC_FLASH_MODEL).currentText(), m_page->holder->flashModel);

    // Chips index 2 gives four chips per disk, and the dual button sets dual channel.
    combo(PageUdisk::IDC_CHIPS).setCurrentIndex(2);
    m_page->OnSelChangeChips();
    button(PageUdisk::IDC_DUAL).click();
    EXPECT_EQ(4, m_page->holder->chipsPerDisk);
    EXPECT_TRUE(m_page->holder->dualChannel);
    // Applied: identification takes the chosen part.
    ASSERT_TRUE(m_page->OnClickedApply());
    EXPECT_EQ(schema::ConfigInfo::getFlashModel(), m_page->holder->flashModel.toStdString());
    EXPECT_EQ(4, schema::ConfigInfo::getChipsPerDisk());
    EXPECT_TRUE(schema::ConfigInfo::checkDualChannel());
    // A second click turns manual selection off. After Apply the static flash model is empty, so
    // no part is chosen for identification.
    button(PageUdisk::IDC_MANUAL).click();
    ASSERT_TRUE(m_page->OnClickedApply());
    EXPECT_EQ("", schema::ConfigInfo::getFlashModel());
}

TEST_F(UdiskPage, APartNumberShowsItsOwnCapacity)
{
    // The part numbers come from the station's flash file, and the combo lists each of them.
    const std::vector<page::FlashPart> parts =
        page::readFlashParts(schema::UsbConfiguration::instance()->getFlashFileName());
    ASSERT_GE(parts.size(), 2u);
    ASSERT_EQ(static_cast<int>(parts.size()), combo(PageUdisk::IDC_FLASH_MODEL).count());
    // Laid out as the operator sees it, the combo shows the longest part
    // number whole, beside its arrow.
    test_support::waitOnGui([] { return true; });
    test_support::saveScreenshot(sheet(), "production-settings-flash-model");
    const QFontMetrics metrics(combo(PageUdisk::IDC_FLASH_MODEL).font());
    for (const page::FlashPart& part : parts) {
        // Twenty pixels are allowed for the arrow beside the widest part number.
        EXPECT_GE(combo(PageUdisk::IDC_FLASH_MODEL).width(), metrics.horizontalAdvance(part.partNumber) + 20)
            << part.partNumber.toStdString();
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        combo(PageUdisk::IDC_FLASH_MODEL).setCurrentIndex(static_cast<int>(i));
        m_page->OnSelChangeFlashModel();
        EXPECT_EQ(parts[i].partNumber, m_page->holder->flashModel);
        // Each part's capacity, in MB, shows in the capacity edit 1173 as soon as the part is
        // chosen.
        EXPECT_EQ(QString::number(parts[i].capacityMb), m_page->GetDlgItemText(1173)) << i;
    }
}

TEST_F(UdiskPage, ApplyHandsEveryPortACopyUnlessTheSettingsAreRefused)
{
    // A refused Apply must leave port 0 holding this very object.
    const Sptr<schema::ConfigInfo> before = m_station->record(0).getRunSettings();
    // A hidden first partition needs a second one.
    button(page::PageSetting::HIDDEN_BOX).click();
    EXPECT_FALSE(m_page->OnClickedApply());
    EXPECT_EQ(QStringList{"Hide partition,partition number must be greater than one !"}, m_boxes->texts());
    EXPECT_EQ(before.get(), m_station->record(0).getRunSettings().get());
    button(page::PageSetting::HIDDEN_BOX).click();
    // A label FAT does not allow, or one the code page cannot write as
    // given, is refused with why.
    const struct {
        QString label;
        QString why;
    } labels[] = {
        {"A/B", "Partition1: Volume label can not hold the character /"},
        {" AB", "Partition1: Volume label can not start with a blank!"},
        {QString("A") + QChar(7), "Partition1 Volume: The text can not hold a control character!"},
        {QString::fromUtf8("DISK\U0001F600"), "Partition1 Volume: The text holds a character the code page cannot write!"},
    };
    for (const auto& l : labels) {
        m_boxes->clear();
        // setText skips the typing filters, so Apply's label check is what refuses here.
        edit(1179).setText(l.label);
        EXPECT_FALSE(m_page->OnClickedApply());
        EXPECT_EQ(QStringList{l.why}, m_boxes->texts());
        EXPECT_EQ(before.get(), m_station->record(0).getRunSettings().get());
    }
    edit(1179).setText("DEMO");

    // A refused partition check: nothing handed out, and Save stores nothing.
    const std::string profile = engine_test::EngineEnvironment::instance().folder() + "/UserSetting.ini";
    std::ifstream in(profile);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    m_boxes->clear();
    // A capacity of 0 with two partitions, index 1 of 1174, leaves a partition with no sectors,
    // and the page's check refuses with its condition text.
    edit(1173).setText("0");
    combo(1174).setCurrentIndex(1);
    // The vendor text is changed too, so the test can show that the refusal keeps it from the
    // production page and the profile.
    edit(PageUdisk::IDC_VENDOR_TEXT).setText("REFUSED");
    m_page->OnClickedSave();
    EXPECT_EQ(QStringList{"(partSectors[0] <= 0) || (partSectors[1] <= 0)"}, m_boxes->texts());
    EXPECT_EQ(before.get(), m_station->record(0).getRunSettings().get());
    EXPECT_NE("REFUSED", production().GetDlgItemText(page::PageProgress::IDC_VENDOR));
    std::ifstream again(profile);
    EXPECT_EQ(stored, std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()));
    // The refusal leaves no error state pending on the page.
    EXPECT_FALSE(m_page->hasError());

    // Accepted: every port its own copy, the first page shown.
    m_boxes->clear();
    // 100 MB lets the partition check pass.
    edit(1173).setText("100");
    edit(PageUdisk::IDC_SN_LABEL).setText("LOT7");
    ASSERT_TRUE(m_page->OnClickedApply());
    EXPECT_TRUE(m_boxes->texts().isEmpty());
    // An accepted Apply brings the sheet back to page 0.
    EXPECT_EQ(0, sheet().GetActiveIndex());
    // The production page's summary shows what was applied.
    EXPECT_EQ("REFUSED", production().GetDlgItemText(page::PageProgress::IDC_VENDOR));
    Sptr<schema::ConfigInfo> first = m_station->record(0).getRunSettings();
    Sptr<schema::ConfigInfo> second = m_station->record(1).getRunSettings();
    // Each port holds a distinct object.
    EXPECT_NE(first.get(), second.get());
    for (const Sptr<schema::ConfigInfo>& port : {first, second}) {
        EXPECT_EQ("LOT7", port->getSerialNoLabel());
        EXPECT_EQ("REFUSED", port->getVendorString());
        EXPECT_EQ(2, port->getPartCount());
        EXPECT_EQ(100 * 2048, port->getRealCapacity());
    }
}

TEST_F(UdiskPage, ApplyRefusesAFixCapacityOrAFolderItCannotTake)
{
    const std::string folder = m_work.path() + "/content";
    fs::create_directories(folder);
    // A capacity that passes, so only the case's own field can refuse.
    edit(1173).setText("100");
    const QString capacityRefusal = "Fix Capacity: Value invalid! Please enter the number 0-1048575";
    const QString missing = QString::fromStdString(m_work.path() + "/missing");
    const struct {
        int id;
        QString typed;
        QString refusal;  // empty: applied
    } cases[] = {
        {page::PageSetting::FIXED_CAPACITY_EDIT, "-5", capacityRefusal},
        {page::PageSetting::FIXED_CAPACITY_EDIT, "abc", capacityRefusal},
        {page::PageSetting::FIXED_CAPACITY_EDIT, "1048576", capacityRefusal},
        {page::PageSetting::FIXED_CAPACITY_EDIT, "300", ""},
        {1170, missing, "Partition1: Message: Directory Does Not Exist! " + missing},
        {1170, QString::fromStdString(folder), ""},
    };
    for (const auto& c : cases) {
        m_boxes->clear();
        const Sptr<schema::ConfigInfo> before = m_station->record(0).getRunSettings();
        // The configured capacity is noted, to show a refused Apply leaves the settings as they
        // were.
        const int configured = settings()->getConfigCapacity();
        edit(c.id).setText(c.typed);
        EXPECT_EQ(c.refusal.isEmpty(), m_page->OnClickedApply()) << c.typed.toStdString();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(m_boxes->texts().isEmpty()) << c.typed.toStdString();
            const Sptr<schema::ConfigInfo> port = m_station->record(0).getRunSettings();
            EXPECT_NE(before.get(), port.get());
            // Each accepted case hands port 0 a new copy carrying 300 MB, which is 614,400.
            EXPECT_EQ(300 * 2048, port->getConfigCapacity());
        } else {
            EXPECT_EQ(QStringList{c.refusal}, m_boxes->texts());
            EXPECT_EQ(before.get(), m_station->record(0).getRunSettings().get()) << c.typed.toStdString();
            EXPECT_EQ(configured, settings()->getConfigCapacity()) << c.typed.toStdString();
            if (c.id == page::PageSetting::FIXED_CAPACITY_EDIT) {
                // After a refusal the edit shows the configured value back in MB, the configured
                // value divided by 2048.
                EXPECT_EQ(QString::number(configured / 2048), edit(c.id).text());
            }
        }
    }
}

TEST_F(UdiskPage, SaveStoresTheProfilesTheConfigurationReadsBack)
{
    edit(PageUdisk::IDC_SN_LABEL).setText("SAVED");
    edit(PageUdisk::IDC_PRODUCT_CODE).setText("1234");
    // Set straight in the page's settings, and Save stores it in the MP3 profile as well as the
    // user profile.
    settings()->getMp3Config()->getKeyCfg()->set("bLedMode", 3);
    m_page->OnClickedSave();
    EXPECT_TRUE(m_boxes->texts().isEmpty());
    Sptr<schema::ConfigInfo> read = usb::ProfileUser("SettingInformation").getConfigInfo();
    EXPECT_EQ("SAVED", read->getSerialNoLabel());
    EXPECT_EQ(0x1234, read->getProductCode());
    // Read back through a fresh ProfileMp3, so the value comes from the MP3 profile file.
    EXPECT_EQ(3, usb::ProfileMp3("Mp3Config").getMp3Config()->getKeyCfg()->get("bLedMode"));
}

// Save writes the profile once, all its changed keys together, and a Save
// that changes nothing does not write it.
TEST_F(UdiskPage, SaveWritesTheProfileOnceAndAnUntouchedSaveNotAtAll)
{
    const std::string profile = engine_test::EngineEnvironment::instance().folder() + "/UserSetting.ini";
    // The first Save brings the profile to exactly what this page writes, so the next Save has
    // nothing to change.
    m_page->OnClickedSave();
    const std::string saved = test_support::readFile(profile);
    // FileWrites counts the writes made to the profile file from here on.
    test_support::FileWrites writes(profile);
    m_page->OnClickedSave();
    EXPECT_EQ(0, writes.take());
    EXPECT_EQ(saved, test_support::readFile(profile));

    // Three fields changed at once must still give a single write of the profile.
    edit(PageUdisk::IDC_SN_LABEL).setText("ONCE");
    edit(PageUdisk::IDC_VENDOR_TEXT).setText("VENDOR");
    edit(PageUdisk::IDC_PRODUCT_CODE).setText("4321");
    m_page->OnClickedSave();
    EXPECT_TRUE(m_boxes->texts().isEmpty()) << m_boxes->texts().join(" | ").toStdString();
    EXPECT_EQ(1, writes.take());
    Sptr<schema::ConfigInfo> read = usb::ProfileUser("SettingInformation").getConfigInfo();
    EXPECT_EQ("ONCE", read->getSerialNoLabel());
    EXPECT_EQ("VENDOR", read->getVendorString());
    EXPECT_EQ(0x4321, read->getProductCode());
}

// The operator's words, typed or pasted through the clipboard, are saved
// as given or refused as given: a character the profile's code page cannot
// write or a control character is refused naming the field, and nothing is
// handed out or saved; a paste longer than a field is cut at its limit, and
// what the field then shows is what is saved and read back.
TEST_F(UdiskPage, TextFieldsKeepTheOperatorsWordsOrRefuseThem)
{
    const std::string profile = engine_test::EngineEnvironment::instance().folder() + "/UserSetting.ini";
    const std::string folder = m_work.path() + "/content";
    fs::create_directories(folder);
    edit(1173).setText("100");
    // Focus, select all, then Ctrl+V, so the pasted text replaces the edit's text through the
    // page's paste filter.
    const auto paste = [&](int id, const QString& text) {
        QApplication::clipboard()->setText(text);
        edit(id).setFocus();
        edit(id).selectAll();
        QTest::keyClick(&edit(id), Qt::Key_V, Qt::ControlModifier);
    };
    // A letter of no key of its own, as an input method gives it.
    const auto type = [&](int id, const QString& words) {
        edit(id).selectAll();
        QTest::keyClick(&edit(id), Qt::Key_Delete);
        for (const QChar letter : words) {
            // Key code 0 with text only, so the edit gets the character without a key, as an input
            // method delivers it.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(&edit(id), &press);
        }
    };
    // Each field with the name its refusal starts with.
    const struct {
        int id;
        QString label;
    } fields[] = {
        {PageUdisk::IDC_SN_LABEL, "Lable: "},
        {PageUdisk::IDC_VENDOR_TEXT, "Vendor Information: "},
        {PageUdisk::IDC_PRODUCT_TEXT, "Product Information: "},
        {1179, "Partition1 Volume: "},
        {1170, "Partition1 Directory: "},
    };
    const QString unwritable = "The text holds a character the code page cannot write!";
    const QString control = "The text can not hold a control character!";
    // The inputs are an ä typed, which the code page cannot write, a newline and a tab pasted,
    // which are control characters, and six é pasted, more than the fields hold. Four é still fit
    // the vendor field further down.
    const struct {
        QString words;
        bool typed;
        QString why;
    } inputs[] = {
        {QString::fromUtf8("äb"), true, unwritable},
        {"LA\nB", false, control},
        {"PR\tY", false, control},
        {QString::fromUtf8("éééééé"), false, "The text is longer than the field holds!"},
    };
    for (const auto& field : fields) {
        for (const auto& input : inputs) {
            SCOPED_TRACE((field.label + input.words).toStdString());
            // The directory takes a path as long as it is.
            if (field.id == 1170 && !input.why.startsWith("The text is longer")) {
                paste(field.id, QString::fromStdString(folder) + "/" + input.words);
            } else if (input.typed) {
                type(field.id, input.words);
            } else {
                paste(field.id, input.words);
            }
            // For the directory the long words are pasted but not saved, and the edit is cleared
            // once its inputs are done.
            if (field.id == 1170 && input.why.startsWith("The text is longer")) {
                continue;
            }
            const std::string stored = test_support::readFile(profile);
            const Sptr<schema::ConfigInfo> before = m_station->record(0).getRunSettings();
            m_boxes->clear();
            m_page->OnClickedSave();
            // A single box names the field and then the reason.
            EXPECT_EQ(QStringList{field.label + input.why}, m_boxes->texts());
            EXPECT_EQ(before.get(), m_station->record(0).getRunSettings().get());
            EXPECT_EQ(stored, test_support::readFile(profile));
        }
        // Cleared, so the next field's Save is not refused by this field's leftover text.
        edit(field.id).clear();
    }

    // A long paste is cut where each field ends; what is shown is saved.
    const QString longWords(300, 'W');
    for (int id : {int(PageUdisk::IDC_SN_LABEL), int(PageUdisk::IDC_VENDOR_TEXT), int(PageUdisk::IDC_PRODUCT_TEXT), 1179}) {
        paste(id, longWords);
    }
    // Four é fit the vendor field, which keeps them as two bytes each in the code page.
    paste(PageUdisk::IDC_VENDOR_TEXT, QString::fromUtf8("éééé"));
    // A plain existing folder, so the directory does not refuse.
    paste(1170, QString::fromStdString(folder));
    m_boxes->clear();
    m_page->OnClickedSave();
    EXPECT_TRUE(m_boxes->texts().isEmpty()) << m_boxes->texts().join(" | ").toStdString();
    // The serial label keeps eight W's and the volume label eleven.
    EXPECT_EQ(QString(8, 'W'), edit(PageUdisk::IDC_SN_LABEL).text());
    EXPECT_EQ(QString(11, 'W'), edit(1179).text());
    Sptr<schema::ConfigInfo> read = usb::ProfileUser("SettingInformation").getConfigInfo();
    EXPECT_EQ(std::string(8, 'W'), read->getSerialNoLabel());
    EXPECT_EQ("\xA8\xA6\xA8\xA6\xA8\xA6\xA8\xA6", read->getVendorString());  // é in the code page
    EXPECT_EQ(std::string(8, 'W'), read->getProductString());
    EXPECT_EQ(std::string(11, 'W'), read->getPartInfo(0)->getVolumeLabel());
    EXPECT_EQ(folder, read->getPartInfo(0)->getCopyPath());
    // Save also hands both ports their copies.
    for (const Sptr<schema::ConfigInfo>& port : {m_station->record(0).getRunSettings(), m_station->record(1).getRunSettings()}) {
        EXPECT_EQ(std::string(8, 'W'), port->getSerialNoLabel());
        EXPECT_EQ(std::string(8, 'W'), port->getProductString());
    }
}

// Save stores the start the page shows; in the incrementing mode that is
// the counter's next number, however many devices took one since the page
// was filled.
TEST_F(UdiskPage, SaveStoresTheSerialStartThePageShows)
{
    struct Case {
        int mode;
        const char* typed;  // nothing: the devices take two numbers instead
        uint32_t saved;
    } cases[] = {{PageUdisk::IDC_SN_INC, "", 42}, {PageUdisk::IDC_SN_FIX, "00000100", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        button(c.mode).click();
        typeInto(PageUdisk::IDC_SN_START, "00000040");
        ASSERT_TRUE(m_page->OnClickedApply());
        // Back on the settings page, since the accepted Apply showed page 0.
        sheet().SetActivePage(1);
        if (*c.typed != '\0') {
            typeInto(PageUdisk::IDC_SN_START, c.typed);
        } else {
            for (int device = 0; device < 2; ++device) {
                ASSERT_TRUE(counter().takeSerialNO().result().ok());
            }
        }
        m_page->OnClickedSave();
        // "%08u" pads to eight digits, so 42 becomes "00000042".
        EXPECT_EQ(QString::asprintf("%08u", c.saved).toStdString(), edit(PageUdisk::IDC_SN_START).text().toStdString());
        EXPECT_EQ(c.saved, usb::ProfileUser("SettingInformation").getConfigInfo()->getSerialNumbers()->peekSerialNO());
        sheet().SetActivePage(1);
    }
}

// Each text field shows what the profile holds, whole, however the typing
// rule would cut it; a value a field cannot show is named in one box as the
// page opens; and a Save with the fields left alone stores every value as
// it was read, the hidden password too.
TEST_F(UdiskPage, TheFieldsShowWhatTheProfileHoldsAndASaveKeepsIt)
{
    const std::string juanbiao = "\xBE\xED\xB1\xEA";  // 卷标 in the code page
    const std::string mima = "\xC3\xDC\xC2\xEB";      // 密码
    Sptr<schema::ConfigInfo> stored = usb::ProfileUser("SettingInformation").getConfigInfo();
    // Written straight into the profile as code-page bytes, past the page's typing limits.
    stored->setSerialNoLabel(juanbiao);
    stored->setVendorString(juanbiao);
    // Ten characters, two more than the product field's eight.
    stored->setProductString("PRODUCT10B");
    stored->setPassword(mima);
    // clearData drops the stored partitions, so the one added next is the only one.
    stored->clearData();
    Sptr<schema::PartInfo> part(new schema::PartInfo(64 * 2048));
    // Twelve characters, one more than the volume label's eleven.
    part->setVolumeLabel("TWELVE-BYTES");
    stored->addPartInfo(part);
    ASSERT_EQ(0, usb::ProfileUser("SettingInformation").setConfigInfo(stored));
    // The reopened station reads the profile just written.
    ASSERT_NO_FATAL_FAILURE(openStation());
    // Told once the page is up.
    test_support::waitOnGui([] { return true; });
    // A single box lists each value too long to show whole, by its profile key. The two-character
    // labels fit and are not listed.
    EXPECT_EQ(m_boxes->texts().join(" | ").toStdString(),
              "These values cannot be shown whole, each is kept as read unless you change it:\n"
              "VolumeLabel0: The text is longer than the field holds!\n"
              "ProductString: The text is longer than the field holds!");
    EXPECT_EQ(QString::fromUtf8("卷标"), edit(PageUdisk::IDC_SN_LABEL).text());
    EXPECT_EQ(QString::fromUtf8("卷标"), edit(PageUdisk::IDC_VENDOR_TEXT).text());
    EXPECT_EQ("PRODUCT10B", edit(PageUdisk::IDC_PRODUCT_TEXT).text());
    EXPECT_EQ(QString::fromUtf8("密码"), edit(PageUdisk::IDC_PASSWORD).text());
    EXPECT_EQ("TWELVE-BYTES", edit(1179).text());
    test_support::saveScreenshot(sheet(), "settings-page-fields-as-read");

    m_boxes->clear();
    // A Save with the fields left alone must keep every value as read, the over-long ones and the
    // hidden password too, in the profile and in port 1's copy.
    QTest::mouseClick(&button(PageUdisk::IDC_SAVE), Qt::LeftButton);
    EXPECT_TRUE(m_boxes->texts().isEmpty()) << m_boxes->texts().join(" | ").toStdString();
    for (const Sptr<schema::ConfigInfo>& kept :
         {usb::ProfileUser("SettingInformation").getConfigInfo(), m_station->record(1).getRunSettings()}) {
        EXPECT_EQ(juanbiao, kept->getSerialNoLabel());
        EXPECT_EQ(juanbiao, kept->getVendorString());
        EXPECT_EQ("PRODUCT10B", kept->getProductString());
        EXPECT_EQ(mima, kept->getPassword());
        ASSERT_EQ(1, kept->getPartCount());
        EXPECT_EQ("TWELVE-BYTES", kept->getPartInfo(0)->getVolumeLabel());
    }

    // Changed, a field is taken as any typed text is.
    sheet().SetActivePage(1);
    for (const int id : {int(PageUdisk::IDC_PRODUCT_TEXT), 1179}) {
        // End and Backspace drop one character each: the product goes from PRODUCT10B to
        // PRODUCT10, and the volume label to TWELVE-BYTE, which fits its eleven.
        edit(id).setFocus();
        QTest::keyClick(&edit(id), Qt::Key_End);
        QTest::keyClick(&edit(id), Qt::Key_Backspace);
    }
    QTest::mouseClick(&button(PageUdisk::IDC_SAVE), Qt::LeftButton);
    // At nine characters the product is still too long and refused. The label is not reported.
    EXPECT_EQ(QStringList{"Product Information: The text is longer than the field holds!"}, m_boxes->texts());
    // One more Backspace leaves PRODUCT1, eight characters, which Save takes.
    QTest::keyClick(&edit(PageUdisk::IDC_PRODUCT_TEXT), Qt::Key_Backspace);
    m_boxes->clear();
    QTest::mouseClick(&button(PageUdisk::IDC_SAVE), Qt::LeftButton);
    EXPECT_TRUE(m_boxes->texts().isEmpty()) << m_boxes->texts().join(" | ").toStdString();
    Sptr<schema::ConfigInfo> saved = usb::ProfileUser("SettingInformation").getConfigInfo();
    EXPECT_EQ("PRODUCT1", saved->getProductString());
    EXPECT_EQ("TWELVE-BYTE", saved->getPartInfo(0)->getVolumeLabel());
    EXPECT_EQ(juanbiao, saved->getSerialNoLabel());
}

TEST_F(UdiskPage, SaveWithNoDeviceKeepsTheSavedPartitions)
{
    // Stored: one partition of 64 MB named DEMO, the disk's size unknown.
    Sptr<schema::ConfigInfo> stored = usb::ProfileUser("SettingInformation").getConfigInfo();
    // A real capacity of 0 means the disk's size is unknown.
    stored->setRealCapacity(0);
    stored->clearData();
    Sptr<schema::PartInfo> part(new schema::PartInfo(64 * 2048));
    part->setVolumeLabel("DEMO");
    stored->addPartInfo(part);
    ASSERT_EQ(0, usb::ProfileUser("SettingInformation").setConfigInfo(stored));
    ASSERT_NO_FATAL_FAILURE(openStation());
    // 64 × 2048 sectors shows as 64 MB.
    EXPECT_EQ("64", edit(1176).text());

    edit(PageUdisk::IDC_VENDOR_TEXT).selectAll();
    QTest::keyClicks(&edit(PageUdisk::IDC_VENDOR_TEXT), "NEWNAME");
    QTest::mouseClick(&button(PageUdisk::IDC_SAVE), Qt::LeftButton);
    EXPECT_TRUE(m_boxes->texts().isEmpty());
    Sptr<schema::ConfigInfo> saved = usb::ProfileUser("SettingInformation").getConfigInfo();
    EXPECT_EQ("NEWNAME", saved->getVendorString());
    ASSERT_EQ(1, saved->getPartCount());
    // With no device, the stored partition keeps its size and label through Save.
    EXPECT_EQ(64u * 2048, saved->getPartInfo(0)->getCapacity());
    EXPECT_EQ("DEMO", saved->getPartInfo(0)->getVolumeLabel());

    // Its size emptied or 0, the first partition is refused, not saved away.
    const std::string profile = engine_test::EngineEnvironment::instance().folder() + "/UserSetting.ini";
    // An empty or zero size is refused with a range that starts at 1. The edit shows 64 again, and
    // the profile stays the same byte for byte.
    for (const char* typed : {"", "0"}) {
        SCOPED_TRACE(std::string("[") + typed + "]");
        m_boxes->clear();
        const std::string kept = test_support::readFile(profile);
        typeInto(1176, typed);
        QTest::mouseClick(&button(PageUdisk::IDC_SAVE), Qt::LeftButton);
        EXPECT_EQ(QStringList{"Partition1 Capacity: Value invalid! Please enter the number 1-1048575"}, m_boxes->texts());
        EXPECT_EQ("64", edit(1176).text());
        EXPECT_EQ(kept, test_support::readFile(profile));
    }
}

// A profile that sets no partition, the disk's size unknown: the page opens
// without a word on the sizes and a change elsewhere is saved, its line alone;
// the partitions keep what the profile holds until a size is typed.
TEST_F(UdiskPage, NoPartitionSetAndNoDeviceOpensAndSavesWithoutARefusal)
{
    const std::string profile = engine_test::EngineEnvironment::instance().folder() + "/UserSetting.ini";
    // Both keys are set to 0 straight in the profile. WritePrivateProfileStringA returns nonzero
    // on success.
    for (const char* key : {"PtnCapacity0", "realCapacity"}) {
        ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", key, "0", profile.c_str()));
    }
    // The profile's text before the station opens, to check that Save changes only the vendor
    // line.
    const std::string kept = test_support::readFile(profile);
    m_boxes->clear();
    ASSERT_NO_FATAL_FAILURE(openStation());
    EXPECT_TRUE(m_boxes->texts().isEmpty()) << m_boxes->texts().join(" | ").toStdString();

    typeInto(PageUdisk::IDC_VENDOR_TEXT, "NEWNAME");
    QTest::mouseClick(&button(PageUdisk::IDC_SAVE), Qt::LeftButton);
    EXPECT_TRUE(m_boxes->texts().isEmpty()) << m_boxes->texts().join(" | ").toStdString();
    std::string expected = kept;
    // The expected file is the kept text with the single VendorString line replaced.
    const std::string vendor = "VendorString=VDemo";
    ASSERT_NE(std::string::npos, expected.find(vendor));
    expected.replace(expected.find(vendor), vendor.size(), "VendorString=NEWNAME");
    EXPECT_EQ(expected, test_support::readFile(profile));
    // A typed 64 MB is stored as 64 × 2048 = 131072.
    typeInto(1176, "64");
    QTest::mouseClick(&button(PageUdisk::IDC_SAVE), Qt::LeftButton);
    EXPECT_TRUE(m_boxes->texts().isEmpty()) << m_boxes->texts().join(" | ").toStdString();
    char text[300] = {};
    GetPrivateProfileStringA("SettingInformation", "PtnCapacity0", "", text, sizeof text, profile.c_str());
    EXPECT_STREQ("131072", text);
}

// Partitions that change places take every value with them, the unset
// ones too, which go whole to the places left free: the profile read again
// holds every value it held, the page showing them in the run's order. A
// first partition given the hidden switch or a boot type goes to the first
// place, which alone holds them; with none set, the first group shows and
// saves what the profile holds for the first place.
TEST_F(UdiskPage, PartitionsChangingPlacesTakeEveryValueWithThem)
{
    const std::string profile = engine_test::EngineEnvironment::instance().folder() + "/UserSetting.ini";
    const std::string kept = test_support::readFile(profile);
    // A user's choice emits activated, which setCurrentIndex does not, so it is emitted by hand
    // for boot type index 1.
    const auto chooseBoot = [this] {
        combo(1175).setCurrentIndex(1);
        emit combo(1175).activated(1);
    };
    // The "one unset" case has sizes 0, 64 and 64 and the hidden switch given. After Save, place 0
    // holds place 1's values, place 1 holds place 2's, and place 2 holds the unset place 0's, with
    // sizes 64, 64 and 0, and PtnHid0=1.
    const struct {
        const char* name;
        std::array<int, 3> mb;  // the profile's sizes, 0 for unset
        std::function<void()> change;
        std::array<int, 3> from;  // the place whose values each place then holds
        std::array<int, 3> mbAfter;
        const char* first;  // the first place's switch given
    } cases[] = {
        {"one unset", {0, 64, 64}, [this] { button(page::PageSetting::HIDDEN_BOX).click(); }, {1, 2, 0}, {64, 64, 0},
         "PtnHid0=1"},
        {"two unset", {0, 0, 64}, chooseBoot, {2, 0, 1}, {64, 0, 0}, "BootType=1"},
        {"one unset and the count lowered",
         {0, 64, 64},
         [&] {
             combo(1174).setCurrentIndex(0);
             m_page->OnSelChangePartitionCount();
             chooseBoot();
         },
         {1, 2, 0},
         {64, 0, 0},
         "BootType=1"},
        {"three unset", {0, 0, 0}, [this] { typeInto(1176, "64"); }, {0, 1, 2}, {64, 0, 0}, "PtnHid0=0"},
    };
    const auto value = [&](const std::string& key) {
        char text[300] = {};
        GetPrivateProfileStringA("SettingInformation", key.c_str(), "", text, sizeof text, profile.c_str());
        return std::string(text);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile is reset from the kept text for each case.
        std::ofstream(profile, std::ios::binary) << kept;
        // Each partition's values its own; an unset one's folder is there,
        // should it be set.
        for (int place = 0; place < 3; ++place) {
            const std::string n = std::to_string(place);
            // Set places get an empty CopyPath and type and protect 0. Unset ones get a folder and
            // 1, so each place's values can be told apart.
            const bool set = c.mb[size_t(place)] > 0;
            const std::string folder = m_work.path() + "/copy" + n;
            fs::create_directories(folder);
            const std::map<std::string, std::string> values = {{"PtnCapacity", std::to_string(c.mb[size_t(place)] * 2048)},
                                                               {"VolumeLabel", "LABEL" + n},
                                                               {"CopyPath", set ? "" : folder},
                                                               {"PtnType", set ? "0" : "1"},
                                                               {"PtnWrProtect", set ? "0" : "1"}};
            for (const auto& [key, written] : values) {
                ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", (key + n).c_str(), written.c_str(),
                                                        profile.c_str()));
            }
        }
        // PtnCapacity is left out here and checked against mbAfter on its own.
        const char* const keys[] = {"VolumeLabel", "CopyPath", "PtnType", "PtnWrProtect"};
        std::map<std::string, std::string> read;
        // Read before the station opens, as the values the moved places are compared with.
        for (const char* key : keys) {
            for (int place = 0; place < 3; ++place) {
                read[key + std::to_string(place)] = value(key + std::to_string(place));
            }
        }
        ASSERT_NO_FATAL_FAILURE(openStation());
        c.change();
        m_boxes->clear();
        m_page->OnClickedSave();
        EXPECT_TRUE(m_boxes->texts().isEmpty()) << m_boxes->texts().join(" | ").toStdString();
        for (int place = 0; place < 3; ++place) {
            const std::string n = std::to_string(place);
            const std::string from = std::to_string(c.from[size_t(place)]);
            for (const char* key : keys) {
                EXPECT_EQ(read[key + from], value(key + n)) << key << n;
            }
            EXPECT_EQ(std::to_string(c.mbAfter[size_t(place)] * 2048), value("PtnCapacity" + n)) << n;
        }
        const std::string first = c.first;
        // first is split at '=' into the key and the value it must hold.
        EXPECT_EQ(first.substr(first.find('=') + 1), value(first.substr(0, first.find('='))));
        // Opened again, the page shows them in the run's order.
        ASSERT_NO_FATAL_FAILURE(openStation());
        for (int group = 0; group < 3; ++group) {
            // Group i's label edit is 1179 + i. It shows the label of the place whose values now
            // sit in place i.
            EXPECT_EQ(QString("LABEL%1").arg(c.from[size_t(group)]), edit(1179 + group).text()) << group;
        }
    }
}

TEST_F(UdiskPage, TheExternalCodeImageIsCopiedUpToItsLimit)
{
    const fs::path big = fs::path(m_kept.path()) / "big.img";
    const fs::path code = fs::path(m_kept.path()) / "code.img";
    // One file is one byte over the limit, the other exactly at it.
    std::ofstream(big, std::ios::binary) << std::string(PageUdisk::EXT_CODE_LIMIT + 1, 'B');
    std::ofstream(code, std::ios::binary) << std::string(PageUdisk::EXT_CODE_LIMIT, 'C');
    // The station's image may be spelled in another letter case.
    const auto station = [this] {
        std::ifstream in(HostPath::toHost(m_work.path() + "/releases/code/VOR_MP3_Code.img"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = station();
    // The shown path must survive every refused step.
    const QString shown = m_page->GetDlgItemText(PageUdisk::IDC_EXT_CODE);
    // Only the file chosen with "..." sets it: nothing typed or pasted is taken.
    edit(PageUdisk::IDC_EXT_CODE).setFocus();
    // Typed and pasted text leave the edit's text as it was.
    QTest::keyClicks(&edit(PageUdisk::IDC_EXT_CODE), "typed.img");
    QApplication::clipboard()->setText("pasted.img");
    QTest::keyClick(&edit(PageUdisk::IDC_EXT_CODE), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shown, m_page->GetDlgItemText(PageUdisk::IDC_EXT_CODE));
    // The scripted dialog answers the next open with this path.
    m_files->answer(QString::fromStdString(big.string()));
    m_page->OnClickedExtCode();
    EXPECT_EQ(QStringList{"Image File Is Too Big!"}, m_boxes->texts());
    EXPECT_EQ(shown, m_page->GetDlgItemText(PageUdisk::IDC_EXT_CODE));
    EXPECT_EQ(before, station());

    // A name the profile's code page cannot write is not taken.
    const fs::path unwritable = fs::path(m_kept.path()) / "c\u00f6de.img";
    fs::copy_file(code, unwritable);
    m_boxes->clear();
    m_files->answer(QString::fromStdString(unwritable.string()));
    m_page->OnClickedExtCode();
    EXPECT_EQ(QStringList{QString::fromUtf8("外部代码: The text holds a character the code page cannot write!")},
              m_boxes->texts());
    EXPECT_EQ(shown, m_page->GetDlgItemText(PageUdisk::IDC_EXT_CODE));
    EXPECT_EQ(before, station());

    m_files->answer(QString::fromStdString(code.string()));
    m_page->OnClickedExtCode();
    // The image is copied byte for byte, the profile's Mp3Code key holds its path, and the edit
    // shows it.
    EXPECT_EQ(std::string(PageUdisk::EXT_CODE_LIMIT, 'C'), station());
    EXPECT_EQ(code.string(), kept("Mp3Code"));
    EXPECT_EQ(QString::fromStdString(code.string()), m_page->GetDlgItemText(PageUdisk::IDC_EXT_CODE));
}

// The binding and the code image chosen are kept in the station's user
// profile, which stands outside the working folder here, where the run
// reads them: the station started again shows them.
TEST_F(UdiskPage, TheBindingAndTheCodeImageAreKeptInTheStationsProfile)
{
    const fs::path code = fs::path(m_kept.path()) / "code.img";
    std::ofstream(code, std::ios::binary) << std::string(16, 'C');
    // Binding starts off and is turned on with a click on the production page.
    ASSERT_FALSE(production().IsDlgButtonChecked(page::PageProgress::IDC_BINDING));
    QTest::mouseClick(production().GetDlgItem(page::PageProgress::IDC_BINDING), Qt::LeftButton);
    m_files->answer(QString::fromStdString(code.string()));
    m_page->OnClickedExtCode();
    EXPECT_EQ("1", kept("IsBind"));
    EXPECT_EQ(code.string(), kept("Mp3Code"));
    // No profile is written under the working folder's releases/usr/etc.
    EXPECT_FALSE(fs::exists(HostPath::toHost(m_work.path() + "/releases/usr/etc/UserSetting.ini")));

    // The station rebuilt from the stored profile shows both values again.
    openStation();
    EXPECT_TRUE(production().IsDlgButtonChecked(page::PageProgress::IDC_BINDING));
    EXPECT_EQ(QString::fromStdString(code.string()), m_page->GetDlgItemText(PageUdisk::IDC_EXT_CODE));
}

TEST_F(UdiskPage, HotKeysAddAndRemoveTheHiddenPages)
{
    test_support::saveScreenshot(sheet(), "production-settings-page");
    // Ctrl+C adds the MP3 page as page 2, a second press removes it, and a third adds it again.
    pressControl(Qt::Key_C);
    ASSERT_NE(nullptr, m_page->mp3Page());
    ASSERT_EQ(3, sheet().GetPageCount());
    EXPECT_EQ(QString::fromUtf8("MP3 设置"), sheet().GetPageTitle(2));
    EXPECT_EQ(m_page->mp3Page(), sheet().GetPage(2));
    pressControl(Qt::Key_C);
    EXPECT_EQ(nullptr, m_page->mp3Page());
    EXPECT_EQ(2, sheet().GetPageCount());
    pressControl(Qt::Key_C);
    ASSERT_NE(nullptr, m_page->mp3Page());
    EXPECT_EQ(3, sheet().GetPageCount());
    sheet().SetActivePage(2);
    test_support::saveScreenshot(sheet(), "mp3-page-in-sheet");

    // Ctrl+X adds the flash page after the MP3 page, so it is page 3.
    pressControl(Qt::Key_X);
    ASSERT_NE(nullptr, m_page->flashPage());
    ASSERT_EQ(4, sheet().GetPageCount());
    EXPECT_EQ(QString::fromUtf8("闪存配置"), sheet().GetPageTitle(3));
    sheet().SetActivePage(3);
    test_support::saveScreenshot(sheet(), "flash-chip-page-in-sheet");
    // Its return button goes back to the production page.
    QTest::mouseClick(m_page->flashPage()->GetDlgItem(page::CFlashConfigPage::IDC_RETURN), Qt::LeftButton);
    EXPECT_EQ(0, sheet().GetActiveIndex());
    // Ctrl+X again removes the flash page, and the MP3 page stays, which leaves three pages.
    pressControl(Qt::Key_X);
    EXPECT_EQ(nullptr, m_page->flashPage());
    EXPECT_EQ(3, sheet().GetPageCount());
    // The keys never reach the edit.
    EXPECT_EQ(settings()->getVendorString(), edit(PageUdisk::IDC_VENDOR_TEXT).text().toStdString());
}

TEST_F(UdiskPage, TheFlashChipPageOpensOnTheReadyDevicesPart)
{
    // A device plugged on port 1 reports its part number once it is ready.
    m_station->plug(1, "flash-part");
    // The record takes the part number a moment after it shows ready.
    ASSERT_TRUE(test_support::waitOnGui([&] {
        return m_station->record(1).getState() == usb::UI_READY && !m_station->record(1).getPartNumber().isEmpty();
    }));
    const QString part = m_station->record(1).getPartNumber();
    // The station's UI must hold the same part number before the flash page opens.
    ASSERT_TRUE(test_support::waitOnGui([&] { return m_station->ui().getCurrentPartNumber() == part; }));
    pressControl(Qt::Key_X);
    ASSERT_NE(nullptr, m_page->flashPage());
    // With no MP3 page added, the flash page is page 2.
    sheet().SetActivePage(2);
    page::CFlashConfigPage& flash = *m_page->flashPage();
    EXPECT_EQ(part, flash.GetDlgItemText(page::CFlashConfigPage::IDC_MODEL));
    ASSERT_NE(nullptr, flash.list()->currentItem());
    EXPECT_EQ(part, flash.list()->currentItem()->text(0));
    // The device's flash ID is the engine's small test flash ID.
    EXPECT_EQ(engine_test::SMALL_FLASH_ID, flash.GetDlgItemText(page::CFlashConfigPage::IDC_FLASH_ID).toStdString());
}

}  // namespace
