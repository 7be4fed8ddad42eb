#include "page/base/NarrowFont.h"

#include <QFontMetrics>
#include <algorithm>

namespace Tessor::page {

namespace {

constexpr int MIN_STRETCH = 40;
// Narrower than this a line is hard to read: a part of it gives way first,
// down to its first characters, which say what it is about.
constexpr int READABLE_STRETCH = 70;
constexpr int PART_KEPT = 24;

}  // namespace

QFont narrowToFit(const QFont& font, const QString& text, int width)
{
    QFont narrow = font;
    const int natural = QFontMetrics(font).horizontalAdvance(text);
    if (natural <= width || width <= 0) {
        return narrow;
    }
    // A text too long for the narrowest font shows as much as that holds.
    narrow.setStretch(MIN_STRETCH);
    for (int stretch = width * 100 / natural; stretch >= MIN_STRETCH; --stretch) {
        narrow.setStretch(stretch);
        if (QFontMetrics(narrow).horizontalAdvance(text) <= width) {
            break;
        }
    }
    return narrow;
}

QString shortenToFit(const QFont& font, const QString& text, const QString& part, int width)
{
    QFont readable = font;
    readable.setStretch(READABLE_STRETCH);
    const QFontMetrics metrics(readable);
    const qsizetype at = part.isEmpty() ? -1 : text.indexOf(part);
    if (at < 0 || metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const QString before = text.left(at);
    const QString after = text.mid(at + part.size());
    const int kept = metrics.horizontalAdvance(part.left(PART_KEPT)) + metrics.horizontalAdvance(QChar(0x2026)) + 1;
    const int room = width - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
    return before + metrics.elidedText(part, Qt::ElideRight, std::max(kept, room)) + after;
}

}  // namespace Tessor::page
