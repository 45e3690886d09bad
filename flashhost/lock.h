#pragma once
// Locking with the system's slim reader/writer lock and condition variable: nothing to set up or tear
// down, so a lock may also live in a static table.
#include <windows.h>

#include <cstdint>

namespace flashhost {

class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    friend class Guard;
    friend class Signal;
    SRWLOCK srw_ = SRWLOCK_INIT;
};

// Holds a lock for its scope.
class Guard {
public:
    explicit Guard(Lock& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_.srw_); }
    ~Guard() { ReleaseSRWLockExclusive(&lock_.srw_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    friend class Signal;
    Lock& lock_;
};

// Milliseconds of a steady clock.
int64_t steadyMilliseconds();

// Wakes threads waiting under a lock for something to hold.
class Signal {
public:
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    void wakeAll() { WakeAllConditionVariable(&cv_); }

    // With the guard held: waits until `holds()` is true, at most `ms` milliseconds; returns `holds()`.
    template <typename Holds>
    bool waitFor(Guard& guard, int64_t ms, Holds holds) {
        // Far enough for any script, near enough that the deadline cannot overflow.
        constexpr int64_t kLongest = int64_t(1) << 40;
        int64_t deadline = steadyMilliseconds() + (ms < 0 ? 0 : ms > kLongest ? kLongest : ms);
        while (!holds()) {
            int64_t left = deadline - steadyMilliseconds();
            if (left <= 0) return false;
            DWORD slice = left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
            SleepConditionVariableSRW(&cv_, &guard.lock_.srw_, slice, 0);
        }
        return true;
    }

private:
    CONDITION_VARIABLE cv_ = CONDITION_VARIABLE_INIT;
};

}  // namespace flashhost
