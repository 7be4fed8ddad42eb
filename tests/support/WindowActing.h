// The window tool run in this process on the station in the working folder
// ("mavik -f tessor.cfg"), with an operator who acts on its main sheet: `act`
// is asked every 50 ms until it says it acted. Returns the window's status.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

#include "shell/MavikApp.h"
#include "shell/WndMavikMain.h"

namespace test_support {

inline int runWindowActing(const std::function<bool(Tessor::shell::WndMavikMain&)>& act)
{
    int argc = 3;
    char* argv[] = {const_cast<char*>("mavik"), const_cast<char*>("-f"), const_cast<char*>("tessor.cfg"), nullptr};
    QApplication application(argc, argv);
    Tessor::shell::MavikApp app;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* sheet = dynamic_cast<Tessor::shell::WndMavikMain*>(widget);
            if (sheet != nullptr && act(*sheet)) {
                poll.stop();
                return;
            }
        }
    });
    poll.start(50);
    return app.InitInstance(argc, argv);
}

}  // namespace test_support
