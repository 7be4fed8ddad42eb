/*
 * Keeps two process-wide manager pointers. The UI manager is guarded by uiLock, so reportToUi,
 * attachUi, detachUi and getUiMgr each see one value at a time. The root is an atomic that setRoot
 * writes and getRoot reads without a lock. reportToUi holds the lock while it hands the event on,
 * so a detachUi waits for any report already in flight before it returns.
 */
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
        // Even with no UI manager to show it, the event's failure code still reaches the log.
        logUnshownEnd(*event);
        CPLOG(7, "'%s' report without a UI manager: dropped", event->name());
        return;
    }
    uiMgr->reportEvent(event);
}

void ManagerDirectory::logUnshownEnd(const BaseEvent& event)
{
    if (event.getErrorCode() != 0) {
        CPLOG(3, "ends with 0x%X as the station stops: %s", static_cast<unsigned>(event.getErrorCode()),
              event.getErrorCause().c_str());
    }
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
