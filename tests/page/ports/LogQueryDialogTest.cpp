// The log dialog's size edit, typed as the operator does, and its Exit.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "page/ports/DlgLogQuery.h"
#include "platform/mfc/MessageBox.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/ui/EngineHarness.h"
#include "support/QtApp.h"

namespace {

using namespace Tessor;
using page::DlgLogQuery;

// Each typed text is refused with the same message, whose range tops out at 2147483; "2147484" is
// one past that top, so the upper bound is checked alongside the empty text, letters, zero, a
// negative and an exponent form.
TEST(LogQueryDialog, ASizeThatIsNoNumberOfKIsRefusedWithItsRange)
{
    test_support::qtApp();
    engine_test::EngineEnvironment::instance();
    auto boxes = std::make_shared<mfc::HeadlessMessageBoxes>();
    mfc::setMessageBoxService(boxes);
    schema::UsbConfiguration* config = schema::UsbConfiguration::instance();
    // The size and the limit are read before the dialog opens so each refusal can be shown to have
    // changed neither.
    const int size = config->getLogSize();
    const long long limit = schema::getLogSizeLimit();
    DlgLogQuery dialog;
    dialog.show();
    auto* edit = static_cast<QLineEdit*>(dialog.GetDlgItem(DlgLogQuery::IDC_SIZE));
    for (const char* typed : {"", "abc", "0", "-3", "1e3", "2147484"}) {
        SCOPED_TRACE(typed);
        boxes->clear();
        // Select all, Delete, then type, so the edit's own key handling sees the text as an
        // operator's would, not a setText.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        QTest::mouseClick(dialog.GetDlgItem(DlgLogQuery::IDC_MODIFY_SIZE), Qt::LeftButton);
        EXPECT_EQ(QStringList{"Log File Size: Value invalid! Please enter the number 1-2147483"}, boxes->texts());
        EXPECT_EQ(size, config->getLogSize());
        EXPECT_EQ(limit, schema::getLogSizeLimit());
    }
}

TEST(LogQueryDialog, ExitEndsTheDialogAsOk)
{
    test_support::qtApp();
    engine_test::EngineEnvironment::instance();
    DlgLogQuery dialog;
    // The click is queued on a zero timer so it runs inside DoModal's event loop; before DoModal
    // starts there is no modal dialog to end.
    QTimer::singleShot(0, &dialog, [&dialog] {
        static_cast<QAbstractButton*>(dialog.GetDlgItem(mfc::IDOK))->click();
        // Still open: ended otherwise, so the test fails rather than hangs.
        if (dialog.isVisible()) {
            dialog.EndDialog(mfc::IDCANCEL);
        }
    });
    // DoModal returns the code the dialog was ended with, so IDOK proves Exit ended it and
    // IDCANCEL from the fallback fails the check.
    EXPECT_EQ(mfc::IDOK, dialog.DoModal());
}

}  // namespace
