/*
 * Builds, on first use, the preview pictures as strips of equal cells drawn without smoothing, and
 * picks cells out of them. textStrip lays one centred text per cell from the top down;
 * largeDigits, smallDigits and calendar are such strips, and icons draws its shapes by hand. cell
 * copies one cell out of a strip, and drawCells lays a string out cell by cell, so the strips'
 * cell order (digits first, the separator at 10) must match what drawCells looks up.
 */
#include "page/dpf/DpfResourceBitmaps.h"

#include <QFont>
#include <QPainter>

namespace Tessor::page {

namespace {

QImage textStrip(QSize cell, const QStringList& texts, int textHeight)
{
    // The strip is as high as one cell times the number of texts; an empty list gives an image of
    // height 0.
    QImage strip(cell.width(), cell.height() * int(texts.size()), QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    QFont font("DejaVu Sans");
    font.setPixelSize(textHeight);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < texts.size(); ++i) {
        // Each text is centred within the top `textHeight` rows of its cell, so small digits fill
        // only the upper 16 of their 32 rows.
        painter.drawText(QRect(0, i * cell.height(), cell.width(), textHeight), Qt::AlignCenter, texts[i]);
    }
    return strip;
}

QStringList digitsAnd(const QString& last)
{
    QStringList texts;
    for (int d = 0; d < 10; ++d) {
        texts << QString::number(d);
    }
    // Eleven texts: the digits 0 to 9 at cells 0 to 9 and `last` at cell 10, where drawCells looks
    // for the separator.
    return texts << last;
}

}  // namespace

const QImage& DpfResourceBitmaps::largeDigits()
{
    // A function-local static, built on the first call and shared by every later caller.
    static const QImage strip = textStrip(LARGE_CELL, digitsAnd(":"), LARGE_CELL.height());
    return strip;
}

const QImage& DpfResourceBitmaps::smallDigits()
{
    static const QImage strip = textStrip(SMALL_CELL, digitsAnd("/"), 16);
    return strip;
}

const QImage& DpfResourceBitmaps::calendar()
{
    static const QImage strip = [] {
        QStringList texts;
        for (int i = 0; i < CALENDAR_CELLS; ++i) {
            // Cells 0 to 11 read 1 to 12 and cells 12 to 31 read 0 to 19: cell 12 is "0" and cell
            // 31 is "19".
            texts << QString::number(i < 12 ? i + 1 : i - 12);
        }
        return textStrip(CALENDAR_CELL, texts, 10);
    }();
    return strip;
}

const QImage& DpfResourceBitmaps::icons()
{
    static const QImage strip = [] {
        QImage image(ICON_CELL.width(), ICON_CELL.height() * ICON_CELLS, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::black);
        for (int i = 0; i < ICON_CELLS; ++i) {
            const int top = i * ICON_CELL.height();
            // Cell 1 is an outline with a tip at its right and a bar inside; cell 4 a filled
            // ellipse over a line; every other cell a filled circle.
            if (i == 1) {  // battery
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(1, top + 1, 12, 6);
                painter.fillRect(13, top + 3, 2, 3, Qt::black);
                painter.fillRect(3, top + 3, 7, 3, Qt::black);
            } else if (i == 4) {  // alarm bell
                painter.setBrush(Qt::black);
                painter.drawEllipse(QRect(3, top + 1, 10, 7));
                painter.drawLine(2, top + 8, 13, top + 8);
            } else {
                painter.drawEllipse(QRect(4, top + 1, 7, 7));
            }
        }
        return image;
    }();
    return strip;
}

QImage DpfResourceBitmaps::cell(const QImage& strip, QSize cell, int index, int cut)
{
    // Cell 3 of cells 32 high starts at row 96; `cut` takes rows from the bottom of the cell only,
    // never from its top.
    return strip.copy(0, index * cell.height(), cell.width(), cell.height() - cut);
}

void DpfResourceBitmaps::drawCells(QPainter& painter, int x, int y, const QString& text, const QImage& strip,
                                   QSize cell, QChar separator, int cut)
{
    for (QChar c : text) {
        // In large digits "12:5" maps to cells 1, 2, 10 and 5 at x, x + 16, x + 32 and x + 48; a
        // character that is neither a digit nor the separator leaves a blank cell.
        const int index = c.isDigit() ? c.digitValue() : (c == separator ? 10 : -1);
        if (index >= 0) {
            painter.drawImage(x, y, DpfResourceBitmaps::cell(strip, cell, index, cut));
        }
        x += cell.width();
    }
}

QImage DpfResourceBitmaps::frameScreen()
{
    QImage screen(128, 128, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    painter.setPen(Qt::black);
    // The outline is drawn at width - 1 and height - 1 so that it lands on the last column and row
    // of the 128 x 128 screen.
    painter.drawRect(0, 0, screen.width() - 1, screen.height() - 1);
    return screen;
}

}  // namespace Tessor::page
