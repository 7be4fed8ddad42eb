// The window's text fields on a user profile holding letters beyond the
// narrow range, in GBK and in UTF-16 with its byte-order mark, in every
// language the window has: each field shows what the profile holds, the
// hidden password too, a value too long for its field is named in a box as
// the settings page opens, and a Save with nothing touched leaves every
// byte of the profile as it was.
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
using test_support::ToolProcess;

const char* const PROFILE = "releases/usr/etc/UserSetting.ini";
const char* const SHOWN = "shown.txt";
const char* const SAVED = "saved.ini";

// The window of the station in the working folder: on its settings page it
// notes what the serial label, vendor and product information and the
// hidden password show, one line each, saves, keeps the profile and leaves
// with Exit.
int windowSavingUntouched()
{
    bool opened = false;
    return test_support::runWindowActing([&opened](shell::WndMavikMain& sheet) {
        if (!sheet.isVisible()) {
            return false;
        }
        // The page opens, and what it tells as it opens is told, before the
        // operator goes on.
        if (!opened) {
            sheet.SetActivePage(1);
            opened = true;
            return false;
        }
        mfc::CDialog* page = sheet.GetPage(1);
        std::ofstream shown(SHOWN);
        for (const int id : {page::PageUdisk::IDC_SN_LABEL, page::PageUdisk::IDC_VENDOR_TEXT,
                             page::PageUdisk::IDC_PRODUCT_TEXT, page::PageUdisk::IDC_PASSWORD}) {
            shown << page->GetDlgItemText(id).toStdString() << "\n";
        }
        shown.close();
        QTest::mouseClick(page->GetDlgItem(page::PageUdisk::IDC_SAVE), Qt::LeftButton);
        fs::copy_file(PROFILE, SAVED);
        sheet.SetActivePage(0);
        QTest::mouseClick(sheet.GetPage(0)->GetDlgItem(page::PageProgress::IDC_EXIT), Qt::LeftButton);
        return true;
    });
}

struct Profile {
    const char* name;
    std::u16string text;  // the short value; the product takes it five times over
    std::string gbk;      // its bytes in GBK; none: saved in UTF-16LE with its mark
};

// The sample profile, CRLF line ends, with the label, the vendor
// information and the password `text` and the product information five
// times `text`, in the profile's encoding.
std::string profileWith(const Profile& profile)
{
    const std::string sample = test_support::readFile(std::string(TESSOR_SAMPLES) + "/" + PROFILE);
    const auto valueOf = [&](const std::string& key) -> const std::u16string* {
        static std::u16string product;
        if (key == "ProductString") {
            product = profile.text + profile.text + profile.text + profile.text + profile.text;
            return &product;
        }
        return key == "SerialNoLabel" || key == "VendorString" || key == "Password" ? &profile.text : nullptr;
    };
    std::string gbk;
    std::u16string wide;
    for (size_t start = 0; start < sample.size();) {
        const size_t end = sample.find('\n', start);
        std::string line = sample.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string key = line.substr(0, line.find('='));
        const std::u16string* value = valueOf(key);
        if (value != nullptr) {
            gbk += key + "=";
            for (size_t i = 0; i < value->size() / profile.text.size(); ++i) {
                gbk += profile.gbk;
            }
            wide += std::u16string(key.begin(), key.end()) + u"=" + *value;
        } else {
            gbk += line;
            wide += std::u16string(line.begin(), line.end());
        }
        gbk += "\r\n";
        wide += u"\r\n";
        start = end + 1;
    }
    return profile.gbk.empty() ? test_support::savedAs(test_support::Saved::UTF16LE, wide) : gbk;
}

std::string utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

TEST(ProfileTexts, TheWindowShowsWhatTheProfileHoldsAndAnUntouchedSaveKeepsIt)
{
    const Profile profiles[] = {
        {"GBK", u"\u5377\u6807", "\xBE\xED\xB1\xEA"},  // 卷标
        {"UTF-16LE", u"\u0416\u03A9", ""},              // ЖΩ
    };
    for (const char* language : {"en_US.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8"}) {
        for (const Profile& profile : profiles) {
            SCOPED_TRACE(std::string(language) + " " + profile.name);
            test_support::TempFolder station;
            const std::string& folder = station.path();
            fs::copy(TESSOR_SAMPLES, folder, fs::copy_options::recursive);
            code_test::makeTree(folder);
            fs::create_directories(folder + "/ports");
            const std::string written = profileWith(profile);
            std::ofstream(folder + "/" + PROFILE, std::ios::binary) << written;

            ToolProcess window(folder,
                               {{"TAVAL_PORTS", folder + "/ports"},
                                {"QT_QPA_PLATFORM", "offscreen"},
                                {"TESSOR_MESSAGE_BOX", "log"},
                                {"LC_ALL", language}},
                               windowSavingUntouched);
            EXPECT_EQ(0, window.wait(std::chrono::seconds(60))) << window.errors();
            const std::string text = utf8(profile.text);
            const std::string product = text + text + text + text + text;
            EXPECT_EQ(text + "\n" + text + "\n" + product + "\n" + text + "\n",
                      test_support::readFile(folder + "/" + SHOWN));
            EXPECT_EQ(written, test_support::readFile(folder + "/" + SAVED));
            const std::string log = test_support::readFile(folder + "/tessor.log");
            const size_t box = log.find("Message box ''");
            EXPECT_NE(std::string::npos, box) << log;
            const std::string told = box == std::string::npos ? "" : log.substr(box, log.find('\n', box) - box);
            EXPECT_NE(std::string::npos, told.find("ProductString: ")) << told;
            EXPECT_EQ(std::string::npos, told.find("SerialNoLabel: ")) << told;
        }
    }
}

}  // namespace
