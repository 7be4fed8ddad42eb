// The running managers that devices and operators reach without the run
// agent, which stands above them: the UI manager their reports go to and the
// root the device managers hang under. The run agent sets both.
#pragma once

#include "schema/base/Sptr.h"
#include "schema/event/BaseEvent.h"

namespace Tessor::schema {

class BaseManager;

class ManagerDirectory {
public:
    // Hands a report to the UI manager; dropped once shutdown has begun or
    // before there is one.
    static void reportToUi(const Sptr<BaseEvent>& event);
    // A device's failure no UI manager will show, as the station stops: its
    // code and cause go to the log, on the device's thread.
    static void logUnshownEnd(const BaseEvent& event);
    // Where reports go: set by the agent's init, cleared when shutdown begins.
    static void attachUi(BaseManager* ui);
    static void detachUi();
    static BaseManager* getUiMgr();

    // The agent's root manager; null before the agent is made.
    static void setRoot(BaseManager* root);
    static BaseManager* getRoot();
};

}  // namespace Tessor::schema
