// One production port as the operator sees it: the port-number button (a
// label, never a command) and the progress control, on the page that owns
// them, with the UI record attached to the port.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "page/base/UProgressInfoCtrl.h"

namespace Tessor::page {

class PageConfig;
class PortRecord;

class MavikChan {
public:
    MavikChan();
    virtual ~MavikChan();
    MavikChan(const MavikChan&) = delete;
    MavikChan& operator=(const MavikChan&) = delete;

    // The build information of the port's device, or a warning when the
    // port has none.
    void showBuildInfo();
    // Expires as the channel goes. Other threads hand work for the channel to
    // the GUI thread with it, and the work names the channel's widgets there
    // only while it has not expired.
    [[nodiscard]] std::weak_ptr<const void> lifetime() const { return m_alive; }

    // Created with the channel; the page's layout gives it its parent.
    QPointer<UProgressInfoCtrl> progress;
    QPointer<QWidget> labelWindow;
    int progressId = -1;
    int labelId = -1;
    // The page the channel shows on; the login pages pass it on.
    PageConfig* page = nullptr;
    PortRecord* device = nullptr;

private:
    std::shared_ptr<const void> m_alive = std::make_shared<int>(0);
};

}  // namespace Tessor::page
