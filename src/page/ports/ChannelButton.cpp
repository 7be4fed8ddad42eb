/*
 * Paints a push button with a font narrowed by narrowToFit to the width its style leaves for
 * contents, then lets the style draw the button as usual.
 */
#include "page/ports/ChannelButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include "page/base/NarrowFont.h"

namespace Tessor::page {

ChannelButton::ChannelButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void ChannelButton::paintEvent(QPaintEvent* /*event*/)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The style's own margin around a button's text.
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
    // The text may use the contents width less one button margin.
    const QFont font = narrowToFit(this->font(), option.text, room.width() - margin);
    QStylePainter painter(this);
    painter.setFont(font);
    // The style lays the text out with the option's metrics, so they must match the narrowed font
    // the painter uses.
    option.fontMetrics = QFontMetrics(font);
    painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace Tessor::page
