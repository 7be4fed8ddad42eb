// Controls filled with numbers of the settings: each gives back the value
// it was filled with until the operator changes it, whatever it shows of
// it, and names the values it cannot show; filling raises no signal.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <functional>

#include "page/base/ValueFields.h"
#include "support/QtApp.h"

namespace {

using Tessor::page::Digits;
using Tessor::page::ValueFields;

// Fixture of real Qt controls and one ValueFields, with each control's change signal wired to a
// counter, so a case can check that filling a control raises no signal.
class Values : public ::testing::Test {
protected:
    // Qt widgets need an application object before any is built, so the helper runs once for the
    // whole suite.
    static void SetUpTestSuite() { test_support::qtApp(); }
    void SetUp() override
    {
        // Two entries only, so index 2 is past the end of the list: the "list without the entry"
        // case.
        m_list.addItems({"none", "one"});
        // Range 1-15, so fills of 0 and 255 both fall outside it, and the unshown line checked at
        // the end quotes "1-15".
        m_slider.setRange(1, 15);
        // A fill of 0 lies below this range, so the "spin box" case expects it unshown.
        m_spin.setRange(1, 120);
        // Only ids 0 and 1 exist, so a fill of 9 matches no button.
        m_group.addButton(&m_radios[0], 0);
        m_group.addButton(&m_radios[1], 1);
        // Any emission counts, whatever its argument; m_signals is reset to 0 before each fill and
        // must still be 0 after it.
        QObject::connect(&m_slider, &QSlider::valueChanged, [this] { ++m_signals; });
        QObject::connect(&m_spin, &QSpinBox::valueChanged, [this] { ++m_signals; });
        QObject::connect(&m_list, &QComboBox::currentIndexChanged, [this] { ++m_signals; });
        QObject::connect(&m_check, &QCheckBox::toggled, [this] { ++m_signals; });
        QObject::connect(&m_edit, &QLineEdit::textChanged, [this] { ++m_signals; });
    }

    QComboBox m_list;
    QSlider m_slider;
    QSpinBox m_spin;
    QCheckBox m_check;
    QLineEdit m_edit;
    QButtonGroup m_group;
    QRadioButton m_radios[2];
    // One ValueFields serves all cases, so each case relies on the previous case's change having
    // removed its unshown line.
    ValueFields m_values;
    int m_signals = 0;
};

TEST_F(Values, EachKindGivesBackWhatItWasFilledWithAndNamesWhatItCannotShow)
{
    // One row per kind of control. fill is the call under test, read the number filled in, shown
    // whether the control can show it, change the operator's edit, and changed the value that edit
    // must give.
    struct Case {
        const char* what;
        std::function<QString(int64_t)> fill;
        QObject* control;
        int64_t read;
        bool shown;
        std::function<void()> change;  // the operator's change to a value it shows
        int64_t changed;
    };
    const Case cases[] = {
        {"list entry", [this](int64_t v) { return m_values.fill(&m_list, v, "BootType"); }, &m_list, 1, true,
         [this] { m_list.setCurrentIndex(0); }, 0},
        {"list without the entry", [this](int64_t v) { return m_values.fill(&m_list, v, "BootType"); }, &m_list, 2,
         false, [this] { m_list.setCurrentIndex(1); }, 1},
        {"list of codes", [this](int64_t v) { return m_values.fill(&m_list, v, "LogoSel", {4, 9}); }, &m_list, 9,
         true, [this] { m_list.setCurrentIndex(0); }, 4},
        {"slider below", [this](int64_t v) { return m_values.fill(&m_slider, v, "BackLight"); }, &m_slider, 0, false,
         [this] { m_slider.setValue(7); }, 7},
        {"slider above", [this](int64_t v) { return m_values.fill(&m_slider, v, "BackLight"); }, &m_slider, 255,
         false, [this] { m_slider.setValue(2); }, 2},
        {"spin box", [this](int64_t v) { return m_values.fill(&m_spin, v, "AlarmRowMin"); }, &m_spin, 0, false,
         [this] { m_spin.setValue(5); }, 5},
        {"check box", [this](int64_t v) { return m_values.fill(&m_check, v, "PtnWrProtect0"); }, &m_check, 1, true,
         [this] { m_check.setChecked(false); }, 0},
        {"radio buttons", [this](int64_t v) { return m_values.fill(&m_group, v, "PhotoDirect"); }, &m_group, 9,
         false, [this] { m_radios[1].setChecked(true); }, 1},
        {"hexadecimal edit", [this](int64_t v) { return m_values.fill(&m_edit, v, "VendorCode", Digits::HEX); },
         &m_edit, 0x1234, true, [this] { m_edit.setText("ABCD"); }, 0xABCD},
        {"edit of whole MB",
         [this](int64_t v) { return m_values.fill(&m_edit, v, "realCapacity", Digits::DECIMAL, 2048); }, &m_edit,
         131073, false, [this] { m_edit.setText("65"); }, 65 * 2048},
    };
    // Example, "edit of whole MB": 131073 is 64 * 2048 + 1, not a whole multiple of the 2048
    // scale, and the case expects it unshown. value() still gives 131073. Typing "65" then gives
    // 65 * 2048 = 133120.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_signals = 0;
        const QString why = c.fill(c.read);
        EXPECT_EQ(0, m_signals);
        // An empty reason means the value is shown; a non-empty one is printed if the check fails.
        EXPECT_EQ(c.shown, why.isEmpty()) << why.toStdString();
        EXPECT_FALSE(m_values.changed(c.control));
        // Before any change the filled number comes back as read, even where the control shows
        // something else.
        EXPECT_EQ(c.read, m_values.value(c.control));
        EXPECT_EQ(c.shown ? 0 : 1, m_values.unshownLines().size());
        if (!c.shown) {
            // An unshown line reads "name=value: reason", so "=<read>: " finds the value.
            EXPECT_TRUE(m_values.unshownLines().first().contains(QString("=%1: ").arg(c.read)));
        }
        c.change();
        EXPECT_TRUE(m_values.changed(c.control));
        EXPECT_EQ(c.changed, m_values.value(c.control));
        // A value the control really shows leaves no unshown line behind.
        EXPECT_TRUE(m_values.unshownLines().isEmpty());
    }
    // Back to what it showed, the control stands for the value read again.
    m_values.fill(&m_slider, 0, "BackLight");
    // The fill of 0 leaves the slider at its minimum of 1. Moving it to 9 and back to 1 returns it
    // to what the fill showed, so value() gives 0 again and the unshown line comes back.
    m_slider.setValue(9);
    m_slider.setValue(1);
    EXPECT_EQ(0, m_values.value(&m_slider));
    EXPECT_EQ(QStringList{"BackLight=0: The value lies outside what the control shows: 1-15"}, m_values.unshownLines());
    // An edit without a number stands for none; one never filled, for none too.
    m_values.fill(&m_edit, 5, "MaxPhotoCount");
    // "five" holds no number.
    m_edit.setText("five");
    EXPECT_EQ(std::nullopt, m_values.value(&m_edit));
    // This slider was never filled, so it counts as changed and has no value.
    QSlider unfilled;
    EXPECT_TRUE(m_values.changed(&unfilled));
    EXPECT_EQ(std::nullopt, m_values.value(&unfilled));
}

}  // namespace
