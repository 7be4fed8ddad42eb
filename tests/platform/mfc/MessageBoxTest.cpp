// The message boxes on a screen of 1024 x 768: a box naming many values
// fits the screen, its list scrolling, and its button stays within reach.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "platform/mfc/MessageBox.h"
#include "support/QtApp.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"

namespace {

using namespace Tessor;

class SmallScreenBoxes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The offscreen platform's one screen, made as small as the
        // operator's: before the application starts.
        static test_support::TempFolder folder;
        const std::string screen = folder.write(
            "screen.json", R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768,
                                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).c_str(), 1);
        test_support::qtApp();
    }

    // `lines` values, one a line, as a page names them.
    static QString named(int lines)
    {
        QStringList text{"The values below are kept as the profile holds them:"};
        for (int i = 0; i < lines; ++i) {
            text << QString("bKeyVALUE%1=0x%2: The number is written in another form than the station writes it!")
                        .arg(i)
                        .arg(i, 0, 16);
        }
        return text.join("\n");
    }
};

TEST_F(SmallScreenBoxes, AHundredValuesScrollAndTheButtonIsReached)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(QSize(1024, 768), screen.size());
    for (const int lines : {3, 100}) {
        SCOPED_TRACE(lines);
        const std::unique_ptr<QMessageBox> box = mfc::ScreenMessageBoxes::build(named(lines), "mavik", mfc::MB_OK);
        box->show();
        test_support::waitOnGui([&] { return box->isVisible(); });
        EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->frameGeometry().height();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(nullptr, ok);
        const QRect button(ok->mapTo(box.get(), QPoint(0, 0)), ok->size());
        EXPECT_TRUE(box->rect().contains(button));
        auto* pane = box->findChild<QScrollArea*>(mfc::ScreenMessageBoxes::LONG_TEXT_PANE);
        if (lines == 100) {
            ASSERT_NE(nullptr, pane);
            // Every line is there to scroll to.
            EXPECT_GT(pane->verticalScrollBar()->maximum(), 0);
            pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
            test_support::waitOnGui([] { return true; });
            test_support::saveScreenshot(*box, "message-box-100-values-1024x768");
        } else {
            EXPECT_EQ(nullptr, pane);
        }
        // The operator's click on it closes the box.
        box->hide();
        QTimer::singleShot(0, ok, [ok] { ok->click(); });
        EXPECT_EQ(QMessageBox::Ok, box->exec());
    }
}

}  // namespace
