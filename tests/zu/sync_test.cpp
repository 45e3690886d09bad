/*
 * Checks the mutex, condition variable, native thread and sleep wrappers with real threads and
 * real time. The sleeps only make the interesting interleaving likely; the asserted outcome holds
 * in either order. Upper time limits are far looser than the expected times, so that a loaded
 * machine doesn't fail a test, while lower limits stay close to the requested duration.
 */
#include "base/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "base/nativethread.h"

namespace {

using namespace std::chrono_literals;

// Four threads of 20000 increments must give exactly 80000. The counter is a plain long, so an
// increment lost to a race would leave the sum short. It is read without the lock only after all
// joins.
TEST(Sync, MutexKeepsCountersExactUnderContention) {
    zu::Mutex mutex;
    long counter = 0;
    std::vector<zu::NativeThread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard lock(mutex);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(Sync, TryLockFailsWhileAnotherThreadHoldsTheMutex) {
    zu::Mutex mutex;
    std::unique_lock held(mutex);
    bool taken = true;
    // The attempt has to come from another thread because this one owns the mutex. The flag starts
    // out true, so false can only come from the attempt, and the join makes it safe to read.
    zu::NativeThread([&] { taken = mutex.try_lock(); }).join();
    EXPECT_FALSE(taken);
    held.unlock();
    zu::NativeThread([&] {
        taken = mutex.try_lock();
        // The thread that took the mutex must also release it, before the mutex is destroyed at
        // the end of the test.
        if (taken) mutex.unlock();
    }).join();
    EXPECT_TRUE(taken);
}

TEST(Sync, WaitReturnsOnceThePredicateHoldsAfterANotification) {
    zu::Mutex mutex;
    zu::ConditionVariable changed;
    bool ready = false;
    // Declared after the mutex and the condition variable so that its destructor joins first: the
    // waiter can see the flag and finish before notify_one has run, and the condition variable
    // must still exist then.
    zu::NativeThread setter([&] {
        zu::sleepFor(50ms);
        {
            std::lock_guard lock(mutex);
            ready = true;
        }
        changed.notify_one();
    });
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return ready; });
    EXPECT_TRUE(ready);
    EXPECT_TRUE(lock.owns_lock());
}

TEST(Sync, WaitForTimesOutWithThePredicateFalseAfterAboutTheTimeout) {
    zu::Mutex mutex;
    zu::ConditionVariable never;
    std::unique_lock lock(mutex);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(never.wait_for(lock, 120ms, [] { return false; }));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 120ms);
    EXPECT_LT(waited, 5s);
    EXPECT_TRUE(lock.owns_lock());
}

TEST(Sync, WaitForEndsEarlyWhenNotifiedAndNotAtOnceWithoutReason) {
    zu::Mutex mutex;
    zu::ConditionVariable changed;
    int stage = 0;
    zu::NativeThread setter([&] {
        zu::sleepFor(50ms);
        {
            std::lock_guard lock(mutex);
            stage = 1;
        }
        changed.notify_all();  // the predicate still fails: the waiter must wait on
        zu::sleepFor(50ms);
        {
            std::lock_guard lock(mutex);
            stage = 2;
        }
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    const auto start = std::chrono::steady_clock::now();
    // The first wake, at about 50 ms, finds stage 1 and must not end the wait; the second, at
    // about 100 ms, finds stage 2. Ending below 20 s shows that a notification ended it and not
    // the 30 s timeout.
    EXPECT_TRUE(changed.wait_for(lock, 30s, [&] { return stage == 2; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_EQ(stage, 2);
}

TEST(Sync, NotifyAllWakesEveryWaiter) {
    zu::Mutex mutex;
    zu::ConditionVariable go;
    bool open = false;
    std::atomic<int> through{0};
    std::vector<zu::NativeThread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            std::unique_lock lock(mutex);
            go.wait(lock, [&] { return open; });
            ++through;
        });
    // Gives the waiters time to block. One that arrives late finds the flag already set and passes
    // without a notification.
    zu::sleepFor(50ms);
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    go.notify_all();
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(through.load(), 3);
}

TEST(NativeThread, JoinWaitsForTheBodyAndLeavesNoThread) {
    std::atomic<bool> done{false};
    zu::NativeThread thread([&] {
        zu::sleepFor(50ms);
        done = true;
    });
    EXPECT_TRUE(thread.joinable());
    thread.join();
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(thread.joinable());
    thread.join();  // nothing left to wait for
}

TEST(NativeThread, DestructorJoinsAThreadStillRunning) {
    std::atomic<bool> done{false};
    {
        zu::NativeThread thread([&] {
            zu::sleepFor(50ms);
            done = true;
        });
    }
    EXPECT_TRUE(done.load());
}

TEST(NativeThread, MoveHandsTheThreadOverAndAssignmentJoinsTheOldOne) {
    std::atomic<int> done{0};
    zu::NativeThread first([&] {
        zu::sleepFor(50ms);
        ++done;
    });
    zu::NativeThread second(std::move(first));
    EXPECT_FALSE(first.joinable());
    EXPECT_TRUE(second.joinable());
    // Assignment has to join the thread it replaces, whose body still sleeps, so the count is at
    // least 1 afterwards. It may already be 2 if the new body was quick.
    second = zu::NativeThread([&] { ++done; });
    EXPECT_GE(done.load(), 1);  // the first body ended before its thread was replaced
    second.join();
    EXPECT_EQ(done.load(), 2);
}

TEST(NativeThread, SleepForWaitsAtLeastTheDuration) {
    const auto start = std::chrono::steady_clock::now();
    zu::sleepFor(60ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 55ms);  // system ticks may round a little
}

}  // namespace
