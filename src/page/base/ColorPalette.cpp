/*
 * A popup grid of colours under a CColorPicker, with a preview swatch, its "#RRGGBB" text and a
 * button for the full dialog. Moving the mouse updates m_current from the cell under the pointer
 * or from any pixel outside the popup, and resets it to m_start over the lower strip. A release,
 * Enter, Escape, another button or being hidden ends the palette through finish, which reports to
 * the owner at most once, guarded by m_finished. Both painting and the colour under the pointer
 * come from render(), so a cell yields exactly the colour drawn there.
 */
#include "page/base/ColorPalette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <array>

#include "page/base/CColorPicker.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/ScreenPixel.h"

namespace Tessor::page {

using mfc::CDC;
using mfc::COLORREF;

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
// The pitch of one cell; its last pixel row and column carry the grid line.
constexpr int kCell = 10;

COLORREF rgb(int red, int green, int blue)
{
    // Red sits in the low byte: rgb(255, 0, 0) is 0x0000FF.
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}

// The button that opens the full colour dialog: a 3-D frame holding three
// small squares in red, green and yellow, all shifted while pressed.
class ColorDialogButton : public QAbstractButton {
public:
    explicit ColorDialogButton(QWidget* parent) : QAbstractButton(parent)
    {
        setGeometry(167, 126, 16, 16);
        // The palette's keys are the palette's.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image(width(), height(), QImage::Format_RGB32);
        CDC dc(&image);
        const COLORREF face = ColorPalette::systemColor(QPalette::Button);
        const COLORREF shadow = ColorPalette::systemColor(QPalette::Shadow);
        const bool down = isDown();
        dc.FillRect(0, 0, width(), height(), face);
        dc.SetPenColor(down ? shadow : kWhite);
        dc.MoveTo(width() - 1, 0);
        dc.LineTo(0, 0);
        dc.LineTo(0, height());
        dc.SetPenColor(down ? kWhite : shadow);
        dc.MoveTo(1, height() - 1);
        dc.LineTo(width() - 1, height() - 1);
        dc.LineTo(width() - 1, -1);
        // When pressed, the light and dark edges swap and the squares move one pixel down and
        // right.
        const int shift = down ? 1 : 0;
        const COLORREF fills[] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(255, 255, 0)};
        dc.SetPenColor(shadow);
        for (int i = 0; i < 3; ++i) {
            // The three squares overlap along the diagonal, starting at 3, 5 and 7 when not
            // pressed.
            const int at = 3 + 2 * i + shift;
            dc.SetBrushColor(fills[i]);
            dc.Rectangle(at, at, at + 5, at + 5);
        }
        QPainter(this).drawImage(0, 0, image);
    }
};

}  // namespace

COLORREF ColorPalette::cellColor(int cell)
{
    static constexpr std::array<int, ROWS> greys = {255, 232, 209, 186, 163, 140, 117, 94, 71, 48, 23, 0};
    const int column = cell % COLUMNS;
    const int row = cell / COLUMNS;
    // The first column is a grey ramp, one step per row.
    if (column == 0) {
        return rgb(greys[row], greys[row], greys[row]);
    }
    const int inBlock = column - 1;
    // The other columns take 0..5 steps of 51 per component. Example: row 7, column 8 gives
    // inBlock 7, red (7/6)*3 + 7/6 = 4, green 1, blue 1, so rgb(204, 51, 51).
    const int red = (row / 6) * 3 + inBlock / 6;
    const int green = inBlock % 6;
    const int blue = row % 6;
    return rgb(51 * red, 51 * green, 51 * blue);
}

COLORREF ColorPalette::systemColor(QPalette::ColorRole role)
{
    return mfc::toColorRef(QApplication::palette().color(role));
}

QPoint ColorPalette::placeFor(const QRect& picker, const QSize& screen)
{
    int left = picker.left();
    // The palette overlaps the picker's bottom edge by one pixel. It is pulled left to fit the
    // screen's right edge, but never past 0. If it would run off the bottom, it is moved up by its
    // own height.
    int top = picker.top() + picker.height() - 1;
    if (left > screen.width() - WIDTH) {
        left = screen.width() - WIDTH;
    }
    if (left < 0) {
        left = 0;
    }
    if (top > screen.height() - HEIGHT) {
        top -= HEIGHT;
    }
    return QPoint(left, top);
}

QString ColorPalette::colorText(COLORREF colour)
{
    // Bytes are written red first: 0x0000FF gives "#FF0000".
    return QString::asprintf("#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

ColorPalette::ColorPalette(CColorPicker* owner, COLORREF start)
    : QWidget(owner, Qt::Popup | Qt::WindowStaysOnTopHint),
      m_owner(owner),
      m_start(start),
      m_current(start),
      m_dialogButton(new ColorDialogButton(this))
{
    setWindowTitle("Palatte");
    setFixedSize(WIDTH, HEIGHT);
    setMouseTracking(true);
    // This cast holds because the constructor made m_dialogButton a ColorDialogButton.
    auto* button = static_cast<ColorDialogButton*>(m_dialogButton);
    QObject::connect(button, &QAbstractButton::clicked, this, [this] {
        // Posted: the palette goes while the picker opens the dialog.
        QTimer::singleShot(0, m_owner, [owner = m_owner] { owner->openColorDialog(); });
    });
}

QImage ColorPalette::render() const
{
    QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
    CDC dc(&image);
    dc.FillRect(0, 0, WIDTH, HEIGHT, kWhite);
    for (int cell = 0; cell < COLUMNS * ROWS; ++cell) {
        const int x = kCell * (cell % COLUMNS);
        const int y = kCell * (cell / COLUMNS);
        // Each cell is filled one pixel short, leaving room for the black grid line drawn next.
        dc.FillRect(x, y, x + kCell - 1, y + kCell - 1, cellColor(cell));
    }
    dc.SetPenColor(kBlack);
    for (int x = kCell - 1; x < COLUMNS * kCell - 1; x += kCell) {
        dc.MoveTo(x, 0);
        dc.LineTo(x, GRID_HEIGHT);
    }
    for (int y = kCell - 1; y < GRID_HEIGHT; y += kCell) {
        dc.MoveTo(0, y);
        dc.LineTo(WIDTH - 1, y);
    }
    dc.FillRect(5, 125, 41, 144, m_current);
    // With a hollow brush, Rectangle draws only the frame around the preview.
    dc.SetHollowBrush();
    dc.Rectangle(4, 124, 42, 145);
    QFont font;
    font.setPixelSize(12);
    dc.SelectFont(font);
    dc.SetTextColor(kBlack);
    dc.SetBkColor(kWhite);
    dc.TextOut(80, 127, colorText(m_current));
    // The hovered cell is outlined in white.
    if (m_hovered >= 0) {
        const int x = kCell * (m_hovered % COLUMNS);
        const int y = kCell * (m_hovered / COLUMNS);
        dc.SetPenColor(kWhite);
        dc.Rectangle(x, y, x + kCell - 1, y + kCell - 1);
    }
    return image;
}

void ColorPalette::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, render()); }

std::optional<COLORREF> ColorPalette::pixelAt(QPoint global) const
{
    const QPoint local = mapFromGlobal(global);
    if (rect().contains(local)) {
        // Inside the popup the colour is read from a fresh render, not from the screen.
        return mfc::toColorRef(QColor(render().pixel(local)));
    }
    return mfc::screenPixelSource()->pixelAt(global);
}

void ColorPalette::onMouseMove(QPoint global)
{
    // A move that stays at the press point keeps the eyedropper and does not count as a drag.
    if (m_pressPoint && global == *m_pressPoint) {
        m_owner->OnSetCursor(true);
        return;
    }
    // Any other move counts, so a later release anywhere chooses a colour.
    m_moved = true;
    const std::optional<COLORREF> pixel = pixelAt(global);
    const QPoint local = mapFromGlobal(global);
    bool eyedropper = true;
    if (rect().contains(local) && local.y() < GRID_HEIGHT) {
        // The line right of and under each cell, and the white strip right
        // of the grid, belong to no cell: their pixel is not a colour of it.
        const bool onEdge = local.x() % kCell == kCell - 1 || local.y() % kCell == kCell - 1 ||
                            local.x() / kCell >= COLUMNS;
        // Example: local (25, 13) is column 2, row 1, so cell COLUMNS + 2.
        const int cell = onEdge ? -1 : (local.y() / kCell) * COLUMNS + local.x() / kCell;
        if (cell != m_hovered) {
            m_hovered = cell;
            // m_current changes only on entering a new cell. On a grid line m_hovered becomes -1
            // and the colour stays.
            if (cell >= 0 && pixel) {
                m_current = *pixel;
            }
        }
    } else if (rect().contains(local)) {
        // The lower strip restores the starting colour and shows the arrow.
        m_current = m_start;
        m_hovered = -1;
        eyedropper = false;
        if (m_dialogButton->geometry().contains(local)) {
            // The button below takes the next press.
            releaseMouse();
        }
    } else if (pixel) {
        // Outside the popup, the colour is the screen pixel under the pointer when the source
        // gives one; otherwise the colour stays.
        m_current = *pixel;
    }
    update();
    m_owner->OnSetCursor(eyedropper);
}

void ColorPalette::onButtonDown(QPoint global)
{
    // A press beside the palette closes it, as any popup's; the pointer
    // takes a colour there only when dragged out of the palette.
    if (!rect().contains(mapFromGlobal(global))) {
        finish(false);
        return;
    }
    m_pressPoint = global;
    m_moved = false;
    update();
}

void ColorPalette::onButtonUp(QPoint global)
{
    // A release chooses after a drag, or at the exact press point. A release with neither a press
    // in the palette nor a move is ignored.
    if (m_moved || (m_pressPoint && global == *m_pressPoint)) {
        finish(true);
    }
}

void ColorPalette::onKey(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        finish(true);
    } else if (key == Qt::Key_Escape) {
        finish(false);
    }
}

void ColorPalette::finish(bool choosing)
{
    // The guard ensures only the first ending reports, whether it comes from a key, a mouse
    // button, hideEvent or dismiss.
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (choosing) {
        // The owner closes the palette from inside this call, so nothing may follow it here.
        m_owner->OnLButtonUp(m_current);
    } else {
        m_owner->paletteClosed();
    }
}

void ColorPalette::dismiss()
{
    // This marks the palette finished without a report, so the hideEvent it causes reaches no
    // owner.
    m_finished = true;
    hide();
}

void ColorPalette::mouseMoveEvent(QMouseEvent* event) { onMouseMove(event->globalPosition().toPoint()); }

void ColorPalette::mousePressEvent(QMouseEvent* event)
{
    // A press that closes the palette does nothing else: the picker under
    // it does not open the palette again.
    setAttribute(Qt::WA_NoMouseReplay);
    if (event->button() == Qt::LeftButton) {
        onButtonDown(event->globalPosition().toPoint());
    } else {
        // Any button other than the left cancels the palette.
        finish(false);
    }
}

void ColorPalette::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        onButtonUp(event->globalPosition().toPoint());
    }
}

void ColorPalette::keyPressEvent(QKeyEvent* event) { onKey(event->key()); }

void ColorPalette::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Closed by losing the activation: nothing was chosen.
    finish(false);
}

}  // namespace Tessor::page
