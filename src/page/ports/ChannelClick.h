// Clicks on the channel of a one-disk page (user page, login page): a left
// click on the port button starts a waiting disk, a right click asks to
// eject it, a right click on the progress shows the build information.
#pragma once

#include <QPoint>

class QEvent;
class QWidget;

namespace Tessor::page {

class MavikChan;

// The UI states in which a disk waits for a start: ready, stopped, failed, built.
bool startsOnClick(int state);

// True when `widget` is shown and covers the screen point `global`.
bool coversScreenPoint(const QWidget* widget, const QPoint& global);

// Acts on a mouse press that is on its way to the page's widgets; true when
// the press is taken (the build information), false when it goes on.
bool clickChannel(MavikChan& channel, const QEvent& event);

}  // namespace Tessor::page
