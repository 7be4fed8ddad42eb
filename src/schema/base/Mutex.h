// The engine's lock, and the one place the program's locks are written down.
//
// Kinds, one per layer. The engine (schema, usb) locks with Mutex and its
// guard Lock; an object that is a lock itself (a device's state lock, the
// pages' "UIConfig" settings holder) is a Lockable. The pages take their
// locks and the engine's with Lock too. Below the engine (core, platform)
// and in the window's shell, std::mutex. Each Sptr handle has a SpinLock
// (SpinLock.h) of its own as part of the pointer: taken under any lock for a
// few instructions, two handles in address order, and nothing taken under
// it, so it stands outside the order below.
//
// Order. A lock may be held while one after it on a line is taken, never
// the other way round; locks that share no line are never held together.
//   device library (platform): plugging > hub list > port > event queue;
//     its event delivery > the device manager's library lock > a manager's
//     child list > a slot's record lock > its state lock > event queue
//   a manager's child list > a thread's stop flag, event queue (shut-down)
//   UI directory > the UI manager's event queue
//   UI manager's dispatch (shell) > channel record (shell), held settings
//     (pages), a slot's shown records, GUI-thread queue (platform), a slot's
//     state lock > event queue
//   "UIConfig" (pages) > held settings (pages), channel record (shell),
//     forced flash model, serial-number counter > settings-file writes
//     (platform)
//   photo-frame edit lock, photo-frame data files, code tables, table image,
//     debug text, state operators, start steps, a slot's shown records, code
//     page (core): only the logger under them
//   logger: its state lock and its write lock, one at a time, last of all;
//     every layer logs into it.
// Locks are never taken twice by one thread: none of them is recursive.
#pragma once

#include <pthread.h>

#include "schema/base/NonCopyable.h"

namespace Tessor::Threads {

// A thread-library call that fails here leaves the program's locking broken:
// the process ends at once with the call named on standard error.
void checkResult(int result, const char* call);

class Lockable : public NonCopyable {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// Default (non-recursive) mutex. Every initialisation in the program is
// serialised under one global mutex.
class Mutex : public Lockable {
public:
    Mutex();
    ~Mutex() override;
    void lock() override;
    void unlock() override;
    pthread_mutex_t* native() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
};

// Scoped guard.
class Lock : public NonCopyable {
public:
    explicit Lock(Lockable& lockable) : m_lockable(&lockable) { m_lockable->lock(); }
    explicit Lock(Lockable* lockable) : m_lockable(lockable) { m_lockable->lock(); }
    ~Lock() override { m_lockable->unlock(); }

private:
    Lockable* m_lockable;
};

}  // namespace Tessor::Threads
