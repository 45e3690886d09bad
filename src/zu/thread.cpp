#include "zu/thread.h"

#include "base/failurelog.h"
#include "base/logger.h"
#include "base/nativethread.h"

namespace zu {

void Thread::start(ThreadGroup& group) { group.start(shared_from_this()); }

void Thread::body() noexcept {
    std::exception_ptr error;
    try {
        run();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) ended(error);
    std::lock_guard lock(mutex_);
    error_ = error;
    finished_ = true;
}

void Thread::ended(const std::exception_ptr& error) noexcept {
    logger::logFailure(logger::ERROR_, "A thread ended with an error", error);
}

std::exception_ptr Thread::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

bool Thread::finished() const noexcept {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool Thread::pause(std::chrono::milliseconds duration) {
    if (ThreadGroup* group = ThreadGroup::current()) return group->pause(duration);
    sleepFor(duration);
    return true;
}

}  // namespace zu
