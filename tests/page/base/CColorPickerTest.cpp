// The colour picker and its palette, driven as the operator would.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <functional>

#include "page/base/CColorPicker.h"
#include "page/base/ColorPalette.h"
#include "platform/mfc/ColorDialog.h"
#include "platform/mfc/ScreenPixel.h"
#include "support/QtApp.h"
#include "support/Screenshot.h"

namespace {

using Tessor::mfc::COLORREF;
using Tessor::page::CColorPicker;
using Tessor::page::ColorPalette;

// Stands in as the screen pixel source, so the eyedropper reads 0x00123456 wherever the pointer is
// and the outcome does not depend on what the screen shows.
class FixedPixels : public Tessor::mfc::ScreenPixelSource {
public:
    std::optional<COLORREF> pixelAt(QPoint) override { return colour; }
    // COLORREF keeps red in the low byte, so this is red 0x56, green 0x34 and blue 0x12, which the
    // buddy shows as "#563412".
    COLORREF colour = 0x00123456;
};

class Picker : public ::testing::Test {
protected:
    // The Qt application must exist before any widget in the suite is built.
    static void SetUpTestSuite() { test_support::qtApp(); }
    void SetUp() override
    {
        // Installed before the picker is made and reset in TearDown, so later tests never read
        // this fixture's pixels; the member shared pointer keeps the source alive while it is
        // installed.
        Tessor::mfc::setScreenPixelSource(m_pixels);
        m_window.resize(300, 260);
        m_picker = new CColorPicker(&m_window);
        m_picker->setGeometry(20, 20, 40, 22);
        m_buddy = new QLineEdit(&m_window);
        m_buddy->setGeometry(80, 20, 80, 22);
        // The buddy is the edit the picker writes its colour into as "#RRGGBB".
        m_picker->buddy = m_buddy;
        // Counts each report to the owner, so a test can tell a real change from a choice that
        // changed nothing.
        m_picker->onCommand = [this] { ++m_commands; };
        m_window.show();
    }
    void TearDown() override { Tessor::mfc::setScreenPixelSource(nullptr); }
    // Waits on the GUI with a condition that already holds; tests call it before reading the
    // command count or whether the palette is open.
    void settle() { test_support::waitOnGui([] { return true; }); }
    ColorPalette* open()
    {
        // A left click on the picker opens its palette, and palette() hands it back (checked
        // non-null in one test).
        QTest::mouseClick(m_picker, Qt::LeftButton);
        return m_picker->palette();
    }
    // The palette's onMouseMove, onButtonDown and onButtonUp take global points, so palette-local
    // pixels are mapped first.
    QPoint onPalette(ColorPalette* palette, int x, int y) { return palette->mapToGlobal(QPoint(x, y)); }

    std::shared_ptr<FixedPixels> m_pixels = std::make_shared<FixedPixels>();
    QWidget m_window;
    CColorPicker* m_picker = nullptr;
    QLineEdit* m_buddy = nullptr;
    int m_commands = 0;
};

TEST(PaletteColours, GreysThenSixLevelsPerChannel)
{
    // Packs red into bits 0-7, green into 8-15 and blue into 16-23, the same layout as COLORREF.
    auto rgb = [](int r, int g, int b) { return COLORREF(r | g << 8 | b << 16); };
    // Column 0 runs grey from white at row 0 to black at row 11. The other columns follow red =
    // 51*((column-1)/6 + 3*(row/6)), green = 51*((column-1)%6), blue = 51*(row%6). For example,
    // (8, 8) gives red 51*(1+3)=204, green 51*1=51, blue 51*2=102.
    const struct {
        int column, row;
        COLORREF colour;
    } cells[] = {
        {0, 0, rgb(255, 255, 255)}, {0, 10, rgb(23, 23, 23)},     {0, 11, rgb(0, 0, 0)},
        {1, 0, rgb(0, 0, 0)},       {1, 5, rgb(0, 0, 255)},       {2, 0, rgb(0, 51, 0)},
        {7, 0, rgb(51, 0, 0)},      {18, 5, rgb(102, 255, 255)},  {1, 6, rgb(153, 0, 0)},
        {13, 11, rgb(255, 0, 255)}, {18, 11, rgb(255, 255, 255)}, {8, 8, rgb(204, 51, 102)},
    };
    for (const auto& c : cells) {
        // Cells are numbered row by row, 19 to a row, so (13, 6) is 6*19+13 = 127.
        EXPECT_EQ(c.colour, ColorPalette::cellColor(c.row * ColorPalette::COLUMNS + c.column))
            << c.column << "," << c.row;
    }
}

TEST(PaletteColours, OpensUnderThePickerAndStaysOnTheScreen)
{
    const QSize screen(1024, 768);
    // The palette opens at the picker's left edge with its top one pixel above the picker's
    // bottom: 100+22-1 = 121.
    EXPECT_EQ(QPoint(100, 121), ColorPalette::placeFor(QRect(100, 100, 40, 22), screen));
    // At x 900 the 191-pixel palette would pass the 1024-pixel screen edge, so it is moved left
    // until its right edge meets that edge.
    EXPECT_EQ(QPoint(1024 - 191, 121), ColorPalette::placeFor(QRect(900, 100, 40, 22), screen));
    // A picker partly off the left of the screen still gets a palette at x 0.
    EXPECT_EQ(QPoint(0, 121), ColorPalette::placeFor(QRect(-30, 100, 40, 22), screen));
    // Below the picker, 761+150 would pass 768, so the palette goes above the picker instead, with
    // its top at 740-150+21 = 611.
    EXPECT_EQ(QPoint(100, 740 - 150 + 21), ColorPalette::placeFor(QRect(100, 740, 40, 22), screen));
}

TEST_F(Picker, SetColorWritesTheBuddyAndReportsToTheOwner)
{
    // 0x000000FF is red 255, so the buddy reads "#FF0000". The count is read only after settle.
    m_picker->SetColor(0x000000FF);
    EXPECT_EQ("#FF0000", m_buddy->text());
    EXPECT_EQ(0x000000FFu, m_picker->GetColor());
    settle();
    EXPECT_EQ(1, m_commands);
}

TEST_F(Picker, ACellChosenInThePaletteBecomesTheColour)
{
    // The test starts from white and clears the count, so only the palette's choice is counted.
    m_picker->SetColor(0x00FFFFFF);
    settle();
    m_commands = 0;
    ColorPalette* palette = open();
    ASSERT_NE(nullptr, palette);
    EXPECT_TRUE(m_picker->isPaletteOpen());
    // Red 255, green 0, blue 0: column 13, row 6.
    const QPoint cell = onPalette(palette, 135, 65);
    // Cells are 9 pixels with a 1-pixel line after each, giving a pitch of 10: x 135 is in column
    // 13 (130-138) and y 65 is in row 6. The colour shown follows the hovered cell.
    palette->onMouseMove(cell);
    EXPECT_EQ(6 * 19 + 13, palette->hoveredCell());
    EXPECT_EQ(0x000000FFu, palette->currentColor());
    test_support::saveScreenshot(*palette, "color_palette_open");
    // The line right of the cell clears the hover and keeps the colour.
    palette->onMouseMove(onPalette(palette, 139, 65));
    EXPECT_EQ(-1, palette->hoveredCell());
    EXPECT_EQ(0x000000FFu, palette->currentColor());
    // A press and release on the hovered cell chooses it, closes the palette and reports once.
    palette->onButtonDown(cell);
    palette->onButtonUp(cell);
    settle();
    EXPECT_FALSE(m_picker->isPaletteOpen());
    EXPECT_EQ(0x000000FFu, m_picker->GetColor());
    EXPECT_EQ("#FF0000", m_buddy->text());
    EXPECT_EQ(1, m_commands);
}

TEST_F(Picker, TheLinesAroundTheCellsBelongToNoCell)
{
    // Each point is checked against the 10-pixel pitch. Pixels 9, 19 and so on of each axis are
    // lines, so column 18 ends at 188 and row 11 ends at 118.
    ColorPalette* palette = open();
    const struct {
        int x, y;
        int cell;
    } points[] = {
        {0, 0, 0},                 // a cell's first pixel
        {130, 60, 6 * 19 + 13},    //
        {138, 68, 6 * 19 + 13},    // its last
        {139, 65, -1},             // the line right of it
        {135, 69, -1},             // the line under it
        {135, 119, -1},            // the line under the last row
        {188, 118, 11 * 19 + 18},  // the last cell's last pixel
        {189, 5, -1},              // right of the grid
        {190, 5, -1},
    };
    for (const auto& p : points) {
        // Moving below the grid first clears the hover, so each point is judged on its own and not
        // from the cell hovered before it.
        palette->onMouseMove(onPalette(palette, 100, 130));
        palette->onMouseMove(onPalette(palette, p.x, p.y));
        EXPECT_EQ(p.cell, palette->hoveredCell()) << p.x << "," << p.y;
    }
}

// The line at y 69 lies between rows 6 and 7. It is reached from row 7 at y 75, so the click takes
// row 7's colour (red 255, green 0, blue 51, "#FF0033") and not row 6's.
TEST_F(Picker, AClickOnTheLineUnderAHighlightedCellKeepsItsColour)
{
    m_picker->SetColor(0x00FFFFFF);
    ColorPalette* palette = open();
    // Column 13, row 7: red 255, green 0, blue 51; its line is reached from below.
    palette->onMouseMove(onPalette(palette, 135, 75));
    const QPoint line = onPalette(palette, 135, 69);
    palette->onMouseMove(line);
    palette->onButtonDown(line);
    palette->onButtonUp(line);
    settle();
    EXPECT_EQ(ColorPalette::cellColor(7 * 19 + 13), m_picker->GetColor());
    EXPECT_EQ("#FF0033", m_buddy->text());
}

// Red is chosen again. The command count stays at 0 and the buddy keeps "edited", so an unchanged
// colour is neither written nor reported. Only a release is sent, with no press before it.
TEST_F(Picker, TheSameColourChosenAgainReportsNothing)
{
    m_picker->SetColor(0x000000FF);
    settle();
    m_commands = 0;
    m_buddy->setText("edited");
    ColorPalette* palette = open();
    const QPoint cell = onPalette(palette, 135, 65);
    palette->onMouseMove(cell);
    palette->onButtonUp(cell);
    settle();
    EXPECT_FALSE(m_picker->isPaletteOpen());
    EXPECT_EQ(0, m_commands);
    EXPECT_EQ("edited", m_buddy->text());
}

// The button pressed in the palette, or on the picker as it opens, and let
// go beside it takes the colour there.
TEST_F(Picker, TheEyedropperTakesAColourOutsideThePalette)
{
    // One run presses in the palette at cell 0. The other has no press but the click on the picker
    // that opened the palette. Both release outside.
    for (const bool pressedInPalette : {true, false}) {
        SCOPED_TRACE(pressedInPalette);
        m_picker->SetColor(0x00FFFFFF);
        ColorPalette* palette = open();
        if (pressedInPalette) {
            palette->onButtonDown(onPalette(palette, 5, 5));
        }
        // Fifteen pixels above and left of the picker lies outside the palette, which opens below
        // the picker.
        const QPoint outside = m_picker->mapToGlobal(QPoint(-15, -15));
        palette->onMouseMove(outside);
        // Outside the palette the colour shown is the pixel read from the screen source.
        EXPECT_EQ(0x00123456u, palette->currentColor());
        palette->onButtonUp(outside);
        settle();
        EXPECT_FALSE(m_picker->isPaletteOpen());
        EXPECT_EQ(0x00123456u, m_picker->GetColor());
        EXPECT_EQ("#563412", m_buddy->text());
    }
}

// Return takes the colour the palette shows; a press beside the palette, a
// press of another button, Escape and the loss of the activation close it
// with the colour as it was, whatever lies under the pointer.
TEST_F(Picker, ReturnChoosesAndEveryOtherWayOutChangesNothing)
{
    const QPoint outside = m_picker->mapToGlobal(QPoint(-15, -15));
    const struct {
        const char* way;
        std::function<void(ColorPalette&)> end;
        bool chooses;
    } ways[] = {
        {"Return", [](ColorPalette& p) { QTest::keyClick(&p, Qt::Key_Return); }, true},
        {"Enter", [](ColorPalette& p) { QTest::keyClick(&p, Qt::Key_Enter); }, true},
        {"Escape", [](ColorPalette& p) { QTest::keyClick(&p, Qt::Key_Escape); }, false},
        {"a click beside it", [&](ColorPalette& p) {
             p.onMouseMove(outside);
             p.onButtonDown(outside);
             p.onButtonUp(outside);
         }, false},
        // As the window system gives it: to the window under the pointer,
        // which hands it to the open palette.
        {"a click on the picker", [this](ColorPalette&) {
             const QPoint at = m_picker->mapTo(&m_window, m_picker->rect().center());
             QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, at);
         }, false},
        {"a right click", [](ColorPalette& p) { QTest::mouseClick(&p, Qt::RightButton, {}, QPoint(135, 65)); },
         false},
        {"the loss of the activation", [](ColorPalette& p) { p.hide(); }, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        m_picker->SetColor(0x00FFFFFF);
        settle();
        m_commands = 0;
        ColorPalette* palette = open();
        // Every way starts with red hovered. A way that chooses gives "#FF0000", and every other
        // way must keep "#FFFFFF" even with red under the pointer.
        palette->onMouseMove(onPalette(palette, 135, 65));
        ASSERT_EQ(0x000000FFu, palette->currentColor());
        way.end(*palette);
        settle();
        EXPECT_FALSE(m_picker->isPaletteOpen());
        EXPECT_EQ(way.chooses ? 0x000000FFu : 0x00FFFFFFu, m_picker->GetColor());
        EXPECT_EQ(way.chooses ? "#FF0000" : "#FFFFFF", m_buddy->text());
        EXPECT_EQ(way.chooses ? 1 : 0, m_commands);
    }
}

TEST_F(Picker, BelowTheGridTheStartingColourReturns)
{
    // Hovering cell 0 shows white. Then y 135, below the last grid line at 119, brings back the
    // colour the palette opened with and clears the hover.
    m_picker->SetColor(0x00010203);
    ColorPalette* palette = open();
    palette->onMouseMove(onPalette(palette, 5, 5));
    EXPECT_EQ(0x00FFFFFFu, palette->currentColor());
    palette->onMouseMove(onPalette(palette, 60, 135));
    EXPECT_EQ(0x00010203u, palette->currentColor());
    EXPECT_EQ(-1, palette->hoveredCell());
}

class AnsweredColours : public Tessor::mfc::ColorDialogService {
public:
    // Answers green whatever colour it is handed.
    std::optional<COLORREF> chooseColor(COLORREF) override { return 0x0000FF00; }
};

TEST_F(Picker, ThePalettesButtonOpensTheColourDialogInstead)
{
    // The service is installed before the palette opens and removed at the end, so other tests do
    // not get this answer.
    Tessor::mfc::setColorDialogService(std::make_shared<AnsweredColours>());
    ColorPalette* palette = open();
    QTest::mouseClick(palette->colorDialogButton(), Qt::LeftButton);
    // ASSERT stops the test if the palette never closes, rather than checking a colour that was
    // never set. 0x0000FF00 is green 255, "#00FF00".
    ASSERT_TRUE(test_support::waitOnGui([this] { return !m_picker->isPaletteOpen(); }));
    EXPECT_EQ(0x0000FF00u, m_picker->GetColor());
    EXPECT_EQ("#00FF00", m_buddy->text());
    Tessor::mfc::setColorDialogService(nullptr);
}

}  // namespace
