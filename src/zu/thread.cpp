#include "zu/thread.h"

#include "zu/nativethread.h"
#include "zu/sync.h"

namespace zu {
namespace {

// Count of threads still inside `run`; the program waits for it to reach zero at exit.
struct Running {
    Mutex mutex;
    ConditionVariable idle;
    unsigned count = 0;
    ConditionVariable stopping;
    bool stop = false;
};

Running& running() {
    static Running* r = new Running;  // never destroyed: threads may end after static teardown began
    return *r;
}

}  // namespace

void Thread::start() {
    std::shared_ptr<Thread> self = shared_from_this();
    {
        std::lock_guard lock(running().mutex);
        ++running().count;
    }
    try {
        NativeThread([self = std::move(self)]() mutable {
            self->body();
            // The object (and what it holds) goes before the thread counts as ended.
            self.reset();
            std::lock_guard lock(running().mutex);
            if (--running().count == 0) running().idle.notify_all();
        }).detach();
    } catch (...) {
        std::lock_guard lock(running().mutex);
        --running().count;
        throw;
    }
}

void Thread::body() noexcept {
    std::exception_ptr error;
    try {
        run();
    } catch (...) {
        error = std::current_exception();
    }
    std::lock_guard lock(running().mutex);
    error_ = error;
    finished_ = true;
}

std::exception_ptr Thread::error() const {
    std::lock_guard lock(running().mutex);
    return error_;
}

bool Thread::finished() const noexcept {
    std::lock_guard lock(running().mutex);
    return finished_;
}

void Thread::waitForAll() {
    std::unique_lock lock(running().mutex);
    running().idle.wait(lock, [] { return running().count == 0; });
}

bool Thread::waitForAll(std::chrono::milliseconds timeout) {
    std::unique_lock lock(running().mutex);
    return running().idle.wait_for(lock, timeout, [] { return running().count == 0; });
}

void Thread::requestStop() {
    {
        std::lock_guard lock(running().mutex);
        running().stop = true;
    }
    running().stopping.notify_all();
}

bool Thread::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(running().mutex);
    return !running().stopping.wait_for(lock, duration, [] { return running().stop; });
}

}  // namespace zu
