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
    // Where reports go: set by the agent's init, cleared when shutdown begins.
    static void attachUi(BaseManager* ui);
    static void detachUi();
    static BaseManager* getUiMgr();

    // The agent's root manager; null before the agent is made.
    static void setRoot(BaseManager* root);
    static BaseManager* getRoot();
};

}  // namespace Tessor::schema
