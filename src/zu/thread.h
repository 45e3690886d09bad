#pragma once
// The platform thread class: a heap object whose `run` is the body of a thread of its own, started in
// a ThreadGroup that keeps the object alive until `run` returns (callers may drop their reference at
// once) and joins the thread.
#include <chrono>
#include <exception>
#include <memory>

#include "base/sync.h"
#include "zu/threadgroup.h"

namespace zu {

class Thread : public std::enable_shared_from_this<Thread> {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread() = default;

    // Starts `run` on a new thread of `group` (default stack size). The object must be held by a shared_ptr.
    void start(ThreadGroup& group);

    // The error that ended `run` (also handed to `ended`), kept with the object; null while running or after
    // a normal end.
    std::exception_ptr error() const;
    bool finished() const noexcept;
    // The group the thread was started in; threads it starts in turn belong there too.
    ThreadGroup& group() const noexcept { return *group_; }

    // Waits `duration`, or less when the calling thread's group is asked to stop meanwhile; false when it
    // is. On a thread no group started it just waits.
    static bool pause(std::chrono::milliseconds duration);

protected:
    virtual void run() = 0;
    // Where an error that ends `run` is seen, on the thread itself: nobody waits for a worker's result, so
    // by default the log says it, with its causes. A kind that tells someone else of its failures itself
    // overrides it.
    virtual void ended(const std::exception_ptr& error) noexcept;

private:
    friend class ThreadGroup;
    void body() noexcept;

    mutable Mutex mutex_;
    std::exception_ptr error_;
    bool finished_ = false;
    ThreadGroup* group_ = nullptr;
};

}  // namespace zu
