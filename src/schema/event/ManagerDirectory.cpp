#include "schema/event/ManagerDirectory.h"

#include <atomic>

#include "schema/base/Log.h"
#include "schema/base/Mutex.h"
#include "schema/event/BaseManager.h"

namespace Tessor::schema {

namespace {

Threads::Mutex uiLock;
// Read under uiLock, so no report reaches a UI manager that is going.
BaseManager* uiMgr = nullptr;
std::atomic<BaseManager*> root{nullptr};

}  // namespace

void ManagerDirectory::reportToUi(const Sptr<BaseEvent>& event)
{
    Threads::Lock guard(uiLock);
    if (uiMgr == nullptr) {
        CPLOG(7, "'%s' report without a UI manager: dropped", event->name());
        return;
    }
    uiMgr->reportEvent(event);
}

void ManagerDirectory::attachUi(BaseManager* ui)
{
    Threads::Lock guard(uiLock);
    uiMgr = ui;
}

void ManagerDirectory::detachUi() { attachUi(nullptr); }

BaseManager* ManagerDirectory::getUiMgr()
{
    Threads::Lock guard(uiLock);
    return uiMgr;
}

void ManagerDirectory::setRoot(BaseManager* manager) { root = manager; }

BaseManager* ManagerDirectory::getRoot() { return root; }

}  // namespace Tessor::schema
