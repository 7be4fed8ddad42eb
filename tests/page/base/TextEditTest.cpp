// What a single-line text field keeps as given: a text the code page writes
// whole, without control characters, within the field's bytes.
#include <gtest/gtest.h>

#include "page/base/TextEdit.h"

namespace {

using namespace Tessor::page;

// An empty result means the text is accepted; otherwise it is the reason. Four Chinese characters
// take 2 bytes each and fill 8 bytes, so a fifth character makes it too long. Four é fit in 8
// bytes and five do not. A limit of 0 accepts 300 characters, so 0 sets no limit. DEL 0x7F and NEL
// 0x85 count as control characters. "äb\n" is refused as control rather than unwritable, so the
// control check wins.
TEST(TextEdit, RefusesWhatTheProfileOrTheDeviceCannotHoldAsGiven)
{
    const QString control = "The text can not hold a control character!";
    const QString unwritable = "The text holds a character the code page cannot write!";
    const QString tooLong = "The text is longer than the field holds!";
    const struct {
        QString text;
        size_t bytes;
        QString why;
    } cases[] = {
        {"DEMO", 8, ""},
        {"", 8, ""},
        {QString::fromUtf8("中文卷标"), 8, ""},  // two bytes each in the code page
        {QString::fromUtf8("中文卷标A"), 8, tooLong},
        {QString::fromUtf8("éééé"), 8, ""},
        {QString::fromUtf8("ééééé"), 8, tooLong},
        {QString(300, 'W'), 0, ""},
        {QString::fromUtf8("äb"), 8, unwritable},
        {QString::fromUtf8("DISK\U0001F600"), 0, unwritable},
        {"LA\nB", 8, control},
        {"PR\tY", 8, control},
        {"CR\r", 8, control},
        {QString("DEL") + QChar(0x7F), 8, control},
        {QString("NEL") + QChar(0x85), 8, control},
        {QString::fromUtf8("äb\n"), 8, control},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textRefusal(c.text, c.bytes), c.why) << c.text.toStdString();
    }
}

TEST(TextEdit, AMessageNamesItsField)
{
    // The field name and the reason are joined by one space, and a name ending in a full-width
    // colon keeps it. An empty name leaves the reason alone.
    EXPECT_EQ(fieldMessage("Lable", "why"), "Lable: why");
    EXPECT_EQ(fieldMessage("Partition1 Volume:", "why"), "Partition1 Volume: why");
    EXPECT_EQ(fieldMessage(QString::fromUtf8("卷标："), "why"), QString::fromUtf8("卷标： why"));
    EXPECT_EQ(fieldMessage("", "why"), "why");
}

}  // namespace
