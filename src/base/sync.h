#pragma once
// The lock and the condition the program's threads share. Windows builds use the system's slim lock and
// condition variable, so no thread library comes along; other builds use the standard ones.
// std::lock_guard and std::unique_lock work on Mutex.
#include <chrono>
#include <mutex>
#ifndef _WIN32
#include <condition_variable>
#endif

namespace zu {

class Mutex {
public:
    constexpr Mutex() noexcept = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() noexcept;
    void unlock() noexcept;
    bool try_lock() noexcept;

private:
    friend class ConditionVariable;
#ifdef _WIN32
    void* lock_ = nullptr;  // an SRWLOCK: one pointer, zero when free
#else
    std::mutex lock_;
#endif
};

class ConditionVariable {
public:
    ConditionVariable() noexcept = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void notify_one() noexcept;
    void notify_all() noexcept;

    // Waits until `ready()` holds; the lock is held again on return.
    template <typename Predicate>
    void wait(std::unique_lock<Mutex>& lock, Predicate ready) {
        while (!ready())
            sleep(lock, kForever);
    }

    // The same for at most `timeout`; returns `ready()` as it was at the end.
    template <typename Rep, typename Period, typename Predicate>
    bool wait_for(std::unique_lock<Mutex>& lock, std::chrono::duration<Rep, Period> timeout, Predicate ready) {
        using std::chrono::milliseconds;
        if (timeout >= kForever) {
            wait(lock, ready);
            return true;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::ceil<milliseconds>(timeout);
        while (!ready()) {
            const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= milliseconds::zero()) return ready();
            sleep(lock, left);
        }
        return true;
    }

private:
    // Longer than anything waits for; such a wait has no deadline (and the deadline cannot overflow).
    static constexpr std::chrono::milliseconds kForever = std::chrono::hours(24 * 365);

    // One wait for a notification, at most `timeout`; it may also end early for no reason.
    void sleep(std::unique_lock<Mutex>& lock, std::chrono::milliseconds timeout) noexcept;

#ifdef _WIN32
    void* condition_ = nullptr;  // a CONDITION_VARIABLE: one pointer, zero when new
#else
    std::condition_variable condition_;
#endif
};

}  // namespace zu
