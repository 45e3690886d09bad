#pragma once
// The owner of a set of threads: it starts each one, keeps its handle and joins them all, at the latest
// when it is destroyed, so none outlives what its threads use. It also carries the group's stop request:
// once asked, every `pause` of its threads returns at once.
#include <chrono>
#include <memory>
#include <vector>

#include "base/nativethread.h"
#include "base/sync.h"

namespace zu {

class Thread;

class ThreadGroup {
public:
    // Raises zu::Win32Exception when the idle event cannot be made (Windows).
    ThreadGroup();
    // Joins every thread of the group.
    ~ThreadGroup();
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Starts `thread`'s `run` on a new thread of this group; the group holds the object until `run` has
    // returned. Raises zu::Win32Exception when the system refuses a thread.
    void start(std::shared_ptr<Thread> thread);

    // Blocks until every thread started in the group has ended, and joins them.
    void join();
    // The number of the group's threads that have not left `run` yet.
    unsigned running() const;

#ifdef _WIN32
    // Signalled while no thread of the group runs (a manual-reset event the group owns): a window thread
    // waits on it with MsgWaitForMultipleObjects, then calls join.
    void* idleEvent() const noexcept;
#endif

    // The program is ending: every `pause` of the group's threads returns at once, now and later. Work in
    // progress goes on; only waits that no one would miss are cut short.
    void requestStop();
    bool stopRequested() const;
    // Waits `duration`, or less when the stop is requested meanwhile; false when it is.
    bool pause(std::chrono::milliseconds duration);

    // The group of the calling thread, or null on a thread that no group started.
    static ThreadGroup* current() noexcept;

private:
    void finished() noexcept;

    mutable Mutex mutex_;
    ConditionVariable idle_;
    ConditionVariable stopping_;
    unsigned running_ = 0;
    bool stop_ = false;
    std::vector<NativeThread> threads_;
    struct Platform;
    std::unique_ptr<Platform> platform_;
};

}  // namespace zu
