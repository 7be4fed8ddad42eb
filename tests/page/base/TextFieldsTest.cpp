// Text edits filled from the settings: what was read is shown whole and
// given back as read; the typing rule cuts only what the operator types or
// pastes, wherever in the text it goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "page/base/TextFields.h"
#include "support/QtApp.h"
#include "utils/AnsiText.h"

namespace {

using Tessor::page::TextFields;
using Tessor::page::TypingRule;

constexpr TypingRule EIGHT_NARROW{8, [](QChar c) { return c.unicode() <= 0x100; }};
constexpr TypingRule ELEVEN_BYTES{11, nullptr, [](QChar c) { return c.unicode() > 0x100 ? 2 : 1; }};

const QString JUANBIAO = QString::fromUtf8("卷标");
const std::string JUANBIAO_GBK = "\xBE\xED\xB1\xEA";

class Fields : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::qtApp(); }
    void SetUp() override { m_fields.watch(&m_edit, EIGHT_NARROW, [this] { ++m_typed; }); }

    void paste(const QString& text)
    {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&m_edit, Qt::Key_V, Qt::ControlModifier);
    }

    QLineEdit m_edit;
    TextFields m_fields;
    int m_typed = 0;
};

TEST_F(Fields, WhatWasReadIsShownWholeAndGivenBackAsRead)
{
    const struct {
        std::string bytes;
        QString shown;
        QString unshown;  // why the field cannot show it
    } cases[] = {
        {JUANBIAO_GBK, JUANBIAO, ""},
        {"\xA7\xA8\xA6\xB8", QString::fromUtf8("ЖΩ"), ""},
        {"ABCDEFGHIJ", "ABCDEFGHIJ", "The text is longer than the field holds!"},
        {"A\tB", "A\tB", "The text can not hold a control character!"},
        {"A\xFF", "", "The text holds bytes the code page cannot read!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(m_fields.fill(&m_edit, c.bytes, "SerialNoLabel", 8), c.unshown);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(m_edit.text(), c.shown);
        }
        EXPECT_FALSE(m_fields.changed(&m_edit));
        EXPECT_EQ(m_fields.bytes(&m_edit), c.bytes);
        EXPECT_EQ(Tessor::page::unshownMessage(m_fields.unshownLines()).isEmpty(), c.unshown.isEmpty());
    }
    EXPECT_EQ(m_typed, 0);
    EXPECT_EQ(Tessor::page::unshownMessage(m_fields.unshownLines()),
              "These values cannot be shown whole, each is kept as read unless you change it:\n"
              "SerialNoLabel: The text holds bytes the code page cannot read!");
    // Changed, the field stands for what it shows, and is no longer told.
    QTest::keyClick(&m_edit, Qt::Key_End);
    QTest::keyClick(&m_edit, Qt::Key_Backspace);
    EXPECT_TRUE(m_fields.changed(&m_edit));
    EXPECT_EQ(m_fields.bytes(&m_edit), Tessor::utils::toAnsi(m_edit.text()));
    EXPECT_TRUE(Tessor::page::unshownMessage(m_fields.unshownLines()).isEmpty());
    EXPECT_EQ(m_typed, 1);
}

// Each case fills the field with `read`, puts the caret at `at` (selecting
// `selected` characters from there) and types or pastes `given`.
TEST_F(Fields, TheRuleCutsWhatIsTypedNotWhatWasRead)
{
    const struct {
        QString read;
        int at, selected;
        QString given;
        bool pasted;
        QString shown;
        int caret;
    } cases[] = {
        {JUANBIAO, 2, 0, "AB", false, JUANBIAO + "AB", 4},
        {JUANBIAO, 0, 0, "X" + JUANBIAO + "Y", true, "X" + JUANBIAO, 1},
        {JUANBIAO, 1, 0, "123456789", true, QString::fromUtf8("卷123456标"), 7},
        {"ABCDEFGHIJ", 10, 0, "K", false, "ABCDEFGHIJ", 10},
        {"ABCDEFGH", 2, 3, QString::fromUtf8("éxyz"), true, QString::fromUtf8("ABéxyFGH"), 5},
        {"ABCDEFGH", 2, 3, QString::fromUtf8("中"), true, "ABFGH", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.read + " + " + c.given).toStdString());
        m_fields.fill(&m_edit, Tessor::utils::toAnsi(c.read), "VendorString", 8);
        m_edit.setFocus();
        m_edit.setCursorPosition(c.at);
        m_edit.setSelection(c.at, c.selected);
        if (c.pasted) {
            paste(c.given);
        } else {
            QTest::keyClicks(&m_edit, c.given);
        }
        EXPECT_EQ(m_edit.text(), c.shown);
        EXPECT_EQ(m_edit.cursorPosition(), c.caret);
    }
    // A field whose characters weigh by their bytes.
    QLineEdit label;
    m_fields.watch(&label, ELEVEN_BYTES);
    QApplication::clipboard()->setText("abcde" + QString::fromUtf8("中文汉字"));
    QTest::keyClick(&label, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(label.text(), "abcde" + QString::fromUtf8("中文汉"));
}

}  // namespace
