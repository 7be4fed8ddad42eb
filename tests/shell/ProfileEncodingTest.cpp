// The window on a user profile saved in UTF-8 or UTF-16 with its byte-order
// mark: its fields show the profile's text, a Save with nothing changed
// leaves every byte of the file as it was, and a Save after an edit changes
// that key's line alone, in the file's own encoding. A profile replaced
// meanwhile by one the station cannot read as text is not written into,
// and the Save says so.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "page/ports/PageProgress.h"
#include "page/ports/PageUdisk.h"
#include "support/CodeTree.h"
#include "support/SavedText.h"
#include "support/TempFolder.h"
#include "support/ToolProcess.h"
#include "support/WindowActing.h"

namespace {

using namespace Tessor;
namespace fs = std::filesystem;
using test_support::Saved;
using test_support::savedAs;
using test_support::ToolProcess;

const char* const PROFILE = "releases/usr/etc/UserSetting.ini";
// What the window leaves for the test: the serial label it showed, and the
// profile after the first Save.
const char* const SHOWN = "shown.txt";
const char* const FIRST_SAVE = "first-save.ini";
const char* const SECOND_SAVE = "second-save.ini";
// The profile as UTF-16 without its byte-order mark, which the window finds
// at its third Save.
const std::string UNREADABLE("[\0S\0]\0\r\0\n\0", 10);

// The window of the station in the working folder: on its production
// settings page it notes the serial label shown, saves, types "B" after
// the label, saves again, keeps a copy of the profile and makes the profile
// unreadable where it stands (one put in its place is no longer the file
// the station holds), saves a third time and leaves with Exit.
int windowSaving()
{
    return test_support::runWindowActing([](shell::WndMavikMain& sheet) {
        if (!sheet.isVisible()) {
            return false;
        }
        sheet.SetActivePage(1);
        mfc::CDialog* page = sheet.GetPage(1);
        std::ofstream(SHOWN) << page->GetDlgItemText(page::PageUdisk::IDC_SN_LABEL).toStdString();
        QTest::mouseClick(page->GetDlgItem(page::PageUdisk::IDC_SAVE), Qt::LeftButton);
        fs::copy_file(PROFILE, FIRST_SAVE);
        QWidget* label = page->GetDlgItem(page::PageUdisk::IDC_SN_LABEL);
        QTest::mouseClick(label, Qt::LeftButton);
        QTest::keyClick(label, Qt::Key_End);
        QTest::keyClicks(label, "B");
        QTest::mouseClick(page->GetDlgItem(page::PageUdisk::IDC_SAVE), Qt::LeftButton);
        fs::copy_file(PROFILE, SECOND_SAVE);
        std::ofstream(PROFILE, std::ios::binary) << UNREADABLE;
        sheet.SetActivePage(1);
        QTest::mouseClick(page->GetDlgItem(page::PageUdisk::IDC_SAVE), Qt::LeftButton);
        sheet.SetActivePage(0);
        QTest::mouseClick(sheet.GetPage(0)->GetDlgItem(page::PageProgress::IDC_EXIT), Qt::LeftButton);
        return true;
    });
}

// The sample profile with `key` given `value`, with Windows line ends.
std::u16string sampleWith(const std::string& key, const std::u16string& value)
{
    std::string text = test_support::readFile(std::string(TESSOR_SAMPLES) + "/" + PROFILE);
    std::u16string wide;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        wide += line.rfind(key + "=", 0) == 0 ? std::u16string(key.begin(), key.end()) + u"=" + value
                                               : std::u16string(line.begin(), line.end());
        wide += u"\r\n";
        start = end + 1;
    }
    return wide;
}

TEST(ProfileEncoding, TheWindowSavesAProfileInItsOwnEncoding)
{
    for (const Saved encoding : test_support::SAVED_ENCODINGS) {
        SCOPED_TRACE(test_support::savedName(encoding));
        test_support::TempFolder station;
        const std::string& folder = station.path();
        fs::copy(TESSOR_SAMPLES, folder, fs::copy_options::recursive);
        code_test::makeTree(folder);
        fs::create_directories(folder + "/ports");
        const std::string saved = savedAs(encoding, sampleWith("SerialNoLabel", u"J\u00FC"));
        std::ofstream(folder + "/" + PROFILE, std::ios::binary) << saved;

        ToolProcess window(folder,
                           {{"TAVAL_PORTS", folder + "/ports"},
                            {"QT_QPA_PLATFORM", "offscreen"},
                            {"TESSOR_MESSAGE_BOX", "log"}},
                           windowSaving);
        EXPECT_EQ(0, window.wait(std::chrono::seconds(60))) << window.errors();
        EXPECT_EQ("J\u00FC", test_support::readFile(folder + "/" + SHOWN));
        EXPECT_EQ(saved, test_support::readFile(folder + "/" + FIRST_SAVE));
        EXPECT_EQ(savedAs(encoding, sampleWith("SerialNoLabel", u"J\u00FCB")),
                  test_support::readFile(folder + "/" + SECOND_SAVE));
        EXPECT_EQ(UNREADABLE, test_support::readFile(folder + "/" + PROFILE));
        EXPECT_NE(std::string::npos, test_support::readFile(folder + "/tessor.log")
                                         .find("Can not write the file ./releases/usr/etc/UserSetting.ini: line 1 "
                                               "holds a NUL byte"));
    }
}

}  // namespace
