#include "zu/threadgroup.h"

#include "zu/thread.h"

#ifdef _WIN32
#include <windows.h>

#include "base/exception.h"
#include "win32/handle.h"
#endif

namespace zu {
namespace {

// Each thread of a group knows its group, so a wait deep inside its work sees the group's stop request.
thread_local ThreadGroup* currentGroup = nullptr;

}  // namespace

#ifdef _WIN32
struct ThreadGroup::Platform {
    win32::UniqueHandle idle;
};
#else
struct ThreadGroup::Platform {};
#endif

ThreadGroup::ThreadGroup() : platform_(std::make_unique<Platform>()) {
#ifdef _WIN32
    platform_->idle.reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    // zu::describe adds the number: "Could not create an event (error 8)".
    if (!platform_->idle) throw Win32Exception("Could not create an event", GetLastError());
#endif
}

ThreadGroup::~ThreadGroup() { join(); }

void ThreadGroup::start(std::shared_ptr<Thread> thread) {
    std::lock_guard lock(mutex_);
    thread->group_ = this;
    if (running_++ == 0) {
#ifdef _WIN32
        ResetEvent(platform_->idle.get());
#endif
    }
    try {
        threads_.emplace_back([this, self = std::move(thread)]() mutable {
            currentGroup = this;
            self->body();
            // The object (and what it holds) goes before the thread counts as ended.
            self.reset();
            finished();
        });
    } catch (...) {
        if (--running_ == 0) {
#ifdef _WIN32
            SetEvent(platform_->idle.get());
#endif
        }
        throw;
    }
}

void ThreadGroup::finished() noexcept {
    std::lock_guard lock(mutex_);
    if (--running_ != 0) return;
#ifdef _WIN32
    SetEvent(platform_->idle.get());
#endif
    idle_.notify_all();
}

void ThreadGroup::join() {
    std::vector<NativeThread> ended;
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return running_ == 0; });
        ended.swap(threads_);
    }
    // Each has left its body: joining only waits for the system to finish the thread.
    for (NativeThread& thread : ended)
        thread.join();
}

unsigned ThreadGroup::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

#ifdef _WIN32
void* ThreadGroup::idleEvent() const noexcept { return platform_->idle.get(); }
#endif

void ThreadGroup::requestStop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopping_.notify_all();
}

bool ThreadGroup::stopRequested() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

bool ThreadGroup::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !stopping_.wait_for(lock, duration, [this] { return stop_; });
}

ThreadGroup* ThreadGroup::current() noexcept { return currentGroup; }

}  // namespace zu
