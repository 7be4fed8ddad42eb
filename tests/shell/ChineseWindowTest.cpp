// The window in Chinese on the demo station's locale files: every text the
// sheets of the three functions, a device's whole road, its dialogs and the
// device error table look up is found in each file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "Station.h"
#include "page/ports/DlgBuildInfo.h"
#include "page/ports/DlgLogQuery.h"
#include "page/ports/PageProgress.h"
#include "page/ports/PageUdisk.h"
#include "platform/mfc/PropertySheet.h"
#include "platform/mfc/StandardTexts.h"
#include "platform/mfc/MessageBox.h"
#include "support/LogCapture.h"
#include "support/QtApp.h"
#include "usb/station/DeviceTexts.h"
#include "shell/SystemLocale.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"
#include "utils/MavikLang.h"

namespace {

using namespace Tessor;
using bridge_test::SheetStation;
using page::PageProgress;
using test_support::waitOnGui;
using utils::MavikLang;

// Pairs a language id with the locale file that MavikLang loads for it.
struct Locale {
    int language;
    const char* file;
};

// Ends the modal dialog of type T once it is open.
template <typename T>
void closeWhenOpen()
{
    // singleShot with 0 runs the scan on the next pass of the event loop, which is the loop the
    // modal dialog runs once opened. That is why this is called before the click that opens the
    // dialog. A T that is not yet running modally at that pass is left open.
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = dynamic_cast<T*>(widget); dialog != nullptr && dialog->isModalRunning()) {
                dialog->EndDialog(mfc::IDOK);
            }
        }
    });
}

// Lines of the log that name a text the locale file lacks.
std::string missingTexts(const std::string& log)
{
    std::string missing;
    // Each occurrence of "is not found" yields the whole log line that contains it.
    for (size_t at = log.find("is not found"); at != std::string::npos; at = log.find("is not found", at + 1)) {
        // When no newline comes before the match, rfind returns npos and npos + 1 wraps to 0, so
        // the first line starts at offset 0. A missing newline after the match makes find return
        // npos, and substr then takes the rest of the log.
        const size_t start = log.rfind('\n', at) + 1;
        missing += log.substr(start, log.find('\n', at) - start) + "\n";
    }
    return missing;
}

class ChineseWindow : public ::testing::TestWithParam<Locale> {
protected:
    // The test switches into a temp folder holding releases/usr/etc and saves the old working
    // directory for TearDown.
    void SetUp() override
    {
        engine_test::EngineEnvironment::instance();
        mfc::setMessageBoxService(m_boxes);
        std::filesystem::create_directories(m_folder.path() + "/releases/usr/etc");
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
    }
    void TearDown() override
    {
        // TearDown puts the standard texts back to the default, uninstalls the language and
        // returns to the saved directory.
        EXPECT_TRUE(mfc::useStandardTexts(""));
        MavikLang::install(nullptr);
        std::filesystem::current_path(m_previous);
    }

    std::shared_ptr<mfc::HeadlessMessageBoxes> m_boxes = std::make_shared<mfc::HeadlessMessageBoxes>();
    test_support::TempFolder m_folder;
    std::filesystem::path m_previous;
};

TEST_P(ChineseWindow, EveryTextTheWindowLooksUpIsInTheLocaleFile)
{
    // Warnings are captured so that the last check can pick out every "is not found" line logged
    // while the window looks up its texts.
    test_support::LogCapture log(schema::LOG_WARN);
    const MavikLang lang(GetParam().language, GetParam().file, TESSOR_SAMPLES);
    MavikLang::install(&lang);
    // "sc" or "tc" tags the screenshot names per language.
    const std::string name = GetParam().language == schema::LANG_SCHINESE ? "sc" : "tc";
    {
        // The photo-frame pages' tab titles.
        schema::UsbConfiguration::instance()->setDpfSupport(true);
        SheetStation photoFrame(1, schema::FUNCTION_FACTORY);
        schema::UsbConfiguration::instance()->setDpfSupport(false);
    }
    {
        SheetStation station(2, schema::FUNCTION_FACTORY);
        shell::WndMavikMain& sheet = station.sheet();
        sheet.show();
        EXPECT_EQ(sheet.GetPageTitle(0), lang.getText("Manufacture Progress"));
        // The title must be translated, not left in English.
        EXPECT_NE(sheet.GetPageTitle(0), "Manufacture Progress");
        sheet.SetActivePage(1);
        test_support::saveScreenshot(sheet, "window-" + name + "-settings");
        EXPECT_EQ(sheet.GetPage(1)->GetDlgItemText(1188), lang.getText("Removable Disk"));
        // The hidden flash-chip page, shown by its hot key.
        QTest::keyClick(sheet.GetPage(1), Qt::Key_X, Qt::ControlModifier);
        ASSERT_EQ(sheet.GetPageCount(), 3);
        sheet.SetActivePage(2);
        test_support::saveScreenshot(sheet, "window-" + name + "-flash-chips");
        sheet.SetActivePage(0);
        auto& page = *dynamic_cast<PageProgress*>(sheet.GetPage(0));

        // A device through the whole road, its build information and the log dialog.
        station.plug(0, "zh-" + name,
                     {{"Device.FlashId", "ECD35195"}, {"Device.BlocksPerChip", "1024"}, {"Device.PagesPerBlock", "64"}});
        ASSERT_TRUE(waitOnGui([&] { return station.record(0).getState() == usb::UI_READY; }));
        // Start All starts the ready device. The wait then accepts either end, for up to 60 s,
        // before checking that the run built.
        QTest::mouseClick(page.GetDlgItem(PageProgress::IDC_START_ALL), Qt::LeftButton);
        ASSERT_TRUE(waitOnGui([&] {
            const int state = station.record(0).getState();
            return state == usb::UI_BUILT || state == usb::UI_FAILED;
        }, std::chrono::seconds(60)));
        EXPECT_EQ(station.record(0).getState(), usb::UI_BUILT);
        test_support::saveScreenshot(sheet, "window-" + name + "-built");
        // The close is queued before the right click that opens the build information dialog,
        // because that click does not return while the dialog runs.
        closeWhenOpen<page::DlgBuildInfo>();
        QTest::mouseClick(page.getChannel(0)->progress, Qt::RightButton);
        // Likewise, the log dialog's close is queued before the log manager button is clicked.
        closeWhenOpen<page::DlgLogQuery>();
        QTest::mouseClick(page.GetDlgItem(PageProgress::IDC_LOG_MANAGER), Qt::LeftButton);
        QTest::mouseClick(page.GetDlgItem(PageProgress::IDC_EJECT), Qt::LeftButton);
        ASSERT_TRUE(waitOnGui([&] { return station.record(0).getState() == usb::UI_UNPLUGGED; }));
    }
    for (schema::_FUNCTION_T function : {schema::FUNCTION_USER, schema::FUNCTION_LOGIN}) {
        SheetStation station(1, function);
        station.sheet().show();
        // Laid out as the operator sees it.
        waitOnGui([] { return true; });
        test_support::saveScreenshot(station.sheet(), "window-" + name + "-function-" + std::to_string(function));
    }
    // The shared configuration is set back to the factory function for the lookups that follow.
    schema::UsbConfiguration::instance()->setCurrentFunction(schema::FUNCTION_FACTORY);
    // Every line of the device error table.
    for (int code = 0; code <= 0xFFFF; ++code) {
        if (const char* text = usb::deviceErrorText(code)) {
            MavikLang::text(text);
        }
    }
    // An empty result means that no lookup in the whole test was missing from the file.
    EXPECT_EQ(missingTexts(log.text()), "");
}

// No word of the English window: no Latin letter but a mnemonic's.
bool hasNoEnglish(const QString& text)
{
    QString letters = text;
    // Mnemonics such as "(&Y)" are removed first, so a button text like "是(&Y)" passes while "Yes"
    // fails.
    letters.remove(QRegularExpression("\\(&[A-Za-z]\\)"));
    return !letters.contains(QRegularExpression("[A-Za-z]"));
}

TEST_P(ChineseWindow, MessagesAndStandardButtonsAreInItsLanguage)
{
    const MavikLang lang(GetParam().language, GetParam().file, TESSOR_SAMPLES);
    MavikLang::install(&lang);
    test_support::qtApp();
    // The standard texts for the locale's Qt name must load, or the buttons checked below would
    // keep their English texts.
    ASSERT_TRUE(mfc::useStandardTexts(shell::SystemLocale::qtName(GetParam().language)));
    const std::string name = GetParam().language == schema::LANG_SCHINESE ? "sc" : "tc";
    {
        SheetStation station(1, schema::FUNCTION_FACTORY);
        station.sheet().show();
        station.sheet().SetActivePage(1);
        auto& page = *dynamic_cast<page::PageUdisk*>(station.sheet().GetPage(1));
        // The page's own refusals, each once.
        const struct {
            int id;
            const char* typed;
            QString message;
        } refusals[] = {
            {1179, "A/B",
             lang.getText("Partition") + "1: " + lang.getText("Volume label can not hold the character") + " /"},
            {1179, " AB", lang.getText("Partition") + "1: " + lang.getText("Volume label can not start with a blank!")},
            {page::PageSetting::FIXED_CAPACITY_EDIT, "-5",
             lang.getText("Fix Capacity") + ": " + lang.getText("Value invalid! Please enter the number") +
                 " 0-1048575"},
        };
        // Each typed value must make Apply fail with exactly one box showing the translated
        // message. The message, built from translated pieces around "/", digits and punctuation,
        // must contain no Latin letter. The field's earlier text is put back afterwards.
        for (const auto& r : refusals) {
            m_boxes->clear();
            const QString kept = page.GetDlgItemText(r.id);
            page.SetDlgItemText(r.id, r.typed);
            EXPECT_FALSE(page.OnClickedApply());
            EXPECT_EQ(QStringList{r.message}, m_boxes->texts());
            EXPECT_TRUE(hasNoEnglish(r.message)) << r.message.toStdString();
            page.SetDlgItemText(r.id, kept);
        }
    }
    // The boxes the screen shows: their buttons in the language.
    for (const unsigned type : {mfc::MB_YESNO, mfc::MB_OK}) {
        // One box is built with Yes and No buttons and one with OK, and both are shown before
        // their buttons' texts are checked.
        const std::unique_ptr<QMessageBox> box = mfc::ScreenMessageBoxes::build(
            lang.getText("Eject this device"), lang.getText("Eject this device"), type | mfc::MB_ICONEXCLAMATION);
        box->show();
        waitOnGui([] { return true; });
        for (QAbstractButton* button : box->buttons()) {
            EXPECT_TRUE(hasNoEnglish(button->text())) << button->text().toStdString();
        }
        test_support::saveScreenshot(*box, "window-" + name + (type == mfc::MB_YESNO ? "-question" : "-message"));
    }
    {
        SheetStation station(1, schema::FUNCTION_LOGIN);
        station.sheet().show();
        waitOnGui([] { return true; });
        using Sheet = mfc::CPropertySheet;
        // Each of the login sheet's wizard and standard buttons must show a translated text.
        for (int id : std::initializer_list<int>{Sheet::ID_WIZBACK, Sheet::ID_WIZNEXT, Sheet::ID_WIZFINISH, mfc::IDOK,
                                                 mfc::IDCANCEL, Sheet::ID_HELP}) {
            const QString text = station.sheet().GetDlgItemText(id);
            EXPECT_TRUE(hasNoEnglish(text)) << text.toStdString();
        }
        test_support::saveScreenshot(station.sheet(), "window-" + name + "-login-buttons");
    }
}

// The same tests run once for simplified and once for traditional Chinese, each with its own
// locale file.
INSTANTIATE_TEST_SUITE_P(DemoStation, ChineseWindow,
                         ::testing::Values(Locale{schema::LANG_SCHINESE, "releases/usr/etc/locale_sc.ini"},
                                           Locale{schema::LANG_TCHINESE, "releases/usr/etc/locale_tc.ini"}));

}  // namespace
