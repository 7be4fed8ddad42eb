/*
 * Maps a mouse press in screen coordinates onto a channel's widgets and acts on its port record.
 * After acting on a press on the label window, it passes the press on; only a right press on the
 * progress widget is consumed, and that one opens the build information.
 */
#include "page/ports/ChannelClick.h"

#include <QMouseEvent>
#include <QWidget>

#include "page/base/MavikChan.h"
#include "page/base/PortRecord.h"
#include "usb/station/PortStates.h"

namespace Tessor::page {

using enum usb::UiState;

bool startsOnClick(int state)
{
    return state == UI_READY || state == UI_STOPPED || state == UI_FAILED || state == UI_BUILT;
}

bool coversScreenPoint(const QWidget* widget, const QPoint& global)
{
    return widget != nullptr && widget->isVisible() &&
           QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(global);
}

bool clickChannel(MavikChan& channel, const QEvent& event)
{
    if (event.type() != QEvent::MouseButtonPress) {
        return false;
    }
    const auto& press = static_cast<const QMouseEvent&>(event);
    // Global coordinates let one test cover each widget, whatever object the event was sent to.
    const QPoint at = press.globalPosition().toPoint();
    PortRecord* record = channel.device;
    if (coversScreenPoint(channel.labelWindow, at)) {
        if (record == nullptr) {
            return false;
        }
        if (press.button() == Qt::LeftButton && startsOnClick(record->getState())) {
            // The record is marked producing before the start signal goes out.
            record->setState(UI_PRODUCING, Sptr<schema::UiEvent>());
            record->sendToDevice(schema::UI_SIG_START, Sptr<schema::UiEvent>());
        } else if (press.button() == Qt::RightButton) {
            record->btnRightClick();
        }
        // Even when acted on, the press still reaches the label.
        return false;
    }
    if (press.button() == Qt::RightButton && coversScreenPoint(channel.progress, at)) {
        channel.showBuildInfo();
        return true;
    }
    return false;
}

}  // namespace Tessor::page
