// The threading primitives on the system's own objects: slim locks, condition variables and threads
// started through the C runtime (so its per-thread data is set up and freed).
#include <windows.h>

#include <process.h>

#include <algorithm>
#include <string>

#include "base/exception.h"
#include "base/nativethread.h"
#include "base/sync.h"

namespace zu {
namespace {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "the headers keep each as one pointer");

PSRWLOCK slimLock(void*& storage) noexcept { return reinterpret_cast<PSRWLOCK>(&storage); }
PCONDITION_VARIABLE condition(void*& storage) noexcept { return reinterpret_cast<PCONDITION_VARIABLE>(&storage); }

DWORD milliseconds(long long count) noexcept {
    return static_cast<DWORD>(std::clamp<long long>(count, 0, INFINITE - 1));
}

unsigned __stdcall enter(void* body) noexcept {
    std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
    (*owned)();
    return 0;
}

}  // namespace

void Mutex::lock() noexcept { AcquireSRWLockExclusive(slimLock(lock_)); }
void Mutex::unlock() noexcept { ReleaseSRWLockExclusive(slimLock(lock_)); }
bool Mutex::try_lock() noexcept { return TryAcquireSRWLockExclusive(slimLock(lock_)) != 0; }

void ConditionVariable::notify_one() noexcept { WakeConditionVariable(condition(condition_)); }
void ConditionVariable::notify_all() noexcept { WakeAllConditionVariable(condition(condition_)); }

void ConditionVariable::sleep(std::unique_lock<Mutex>& lock, std::chrono::milliseconds timeout) noexcept {
    // A time-out or a failure both end this wait; the caller looks at its predicate either way.
    SleepConditionVariableSRW(condition(condition_), slimLock(lock.mutex()->lock_),
                              timeout >= kForever ? INFINITE : milliseconds(timeout.count()), 0);
}

// The thread's handle, closed with its owner. (The base layer sits below the Windows wrappers.)
struct NativeThread::Handle {
    Handle() noexcept = default;
    ~Handle() {
        if (thread) CloseHandle(thread);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE thread = nullptr;
};

NativeThread::NativeThread() noexcept = default;
NativeThread::NativeThread(NativeThread&&) noexcept = default;
NativeThread::~NativeThread() { join(); }

NativeThread& NativeThread::operator=(NativeThread&& other) noexcept {
    if (this != &other) {
        join();
        handle_ = std::move(other.handle_);
    }
    return *this;
}

NativeThread::NativeThread(std::function<void()> body) {
    auto handle = std::make_unique<Handle>();
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    uintptr_t started = _beginthreadex(nullptr, 0, &enter, owned.get(), 0, nullptr);
    // zu::describe adds the number: "Could not start a thread (error 8)".
    if (started == 0) throw Win32Exception("Could not start a thread", GetLastError());
    owned.release();  // the new thread owns it now
    handle->thread = reinterpret_cast<HANDLE>(started);
    handle_ = std::move(handle);
}

bool NativeThread::joinable() const noexcept { return handle_ != nullptr; }

void NativeThread::join() noexcept {
    if (!handle_) return;
    WaitForSingleObject(handle_->thread, INFINITE);
    handle_.reset();
}

void sleepFor(std::chrono::milliseconds duration) noexcept { Sleep(milliseconds(duration.count())); }

}  // namespace zu
