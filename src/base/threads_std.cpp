// The threading primitives on the standard library, for the native (non-Windows) build.
#include <thread>

#include "base/nativethread.h"
#include "base/sync.h"

namespace zu {

void Mutex::lock() noexcept { lock_.lock(); }
void Mutex::unlock() noexcept { lock_.unlock(); }
bool Mutex::try_lock() noexcept { return lock_.try_lock(); }

void ConditionVariable::notify_one() noexcept { condition_.notify_one(); }
void ConditionVariable::notify_all() noexcept { condition_.notify_all(); }

void ConditionVariable::sleep(std::unique_lock<Mutex>& lock, std::chrono::milliseconds timeout) noexcept {
    // The caller's lock stays its own: borrowed for the wait, handed back held.
    std::unique_lock<std::mutex> held(lock.mutex()->lock_, std::adopt_lock);
    // kForever stands for no deadline, so it is never passed on as a real duration.
    if (timeout >= kForever) {
        condition_.wait(held);
    } else {
        condition_.wait_for(held, timeout);
    }
    // Gives up ownership without unlocking; otherwise the destructor of held would unlock a mutex
    // that the caller's lock still counts as its own.
    held.release();
}

struct NativeThread::Handle {
    std::thread thread;
};

NativeThread::NativeThread() noexcept = default;
NativeThread::NativeThread(NativeThread&&) noexcept = default;
NativeThread::~NativeThread() { join(); }

NativeThread& NativeThread::operator=(NativeThread&& other) noexcept {
    if (this != &other) {
        // The old thread must be joined before its handle is replaced, because destroying a
        // std::thread that is still joinable ends the program.
        join();
        handle_ = std::move(other.handle_);
    }
    return *this;
}

NativeThread::NativeThread(std::function<void()> body) : handle_(std::make_unique<Handle>()) {
    handle_->thread = std::thread(std::move(body));
}

// A thread whose body has finished still counts as joinable until join() drops the handle; a
// moved-from object does not.
bool NativeThread::joinable() const noexcept { return handle_ != nullptr; }

void NativeThread::join() noexcept {
    if (!handle_) return;
    handle_->thread.join();
    // Dropping the handle makes a second join(), such as the destructor's, return at once.
    handle_.reset();
}

void sleepFor(std::chrono::milliseconds duration) noexcept { std::this_thread::sleep_for(duration); }

}  // namespace zu
