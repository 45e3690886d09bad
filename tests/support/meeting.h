#pragma once
// A meeting point for a known number of threads: each waits here until all have arrived, so what
// follows starts on every thread at about the same time. Used once.
#include "base/sync.h"

namespace test {

class Meeting {
public:
    explicit Meeting(int count) : left_(count) {}

    void arriveAndWait() {
        std::unique_lock lock(mutex_);
        if (--left_ == 0) {
            everyone_.notify_all();
            return;
        }
        everyone_.wait(lock, [this] { return left_ <= 0; });
    }

private:
    zu::Mutex mutex_;
    zu::ConditionVariable everyone_;
    int left_;
};

}  // namespace test
