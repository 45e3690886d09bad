#include "zu/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/nativethread.h"
#include "support/logcapture.h"
#include "zu/threadgroup.h"

namespace {

// Counts itself in the caller's counter, which is held by reference and must outlive the group.
// The count goes up before the throw, so a failing worker is counted too. Children get the default
// of no children, which ends the nesting after one level.
class Sleeper : public zu::Thread {
public:
    Sleeper(std::atomic<int>& done, bool fail, int children = 0) : done_(done), fail_(fail), children_(children) {}

protected:
    void run() override {
        // Threads started by a thread of the group belong to the group as well.
        for (int i = 0; i < children_; ++i)
            std::make_shared<Sleeper>(done_, false)->start(group());
        zu::sleepFor(std::chrono::milliseconds(100));
        ++done_;
        if (fail_) throw std::runtime_error("worker failed");
    }

private:
    std::atomic<int>& done_;
    bool fail_;
    int children_;
};

TEST(Thread, StartedThreadOutlivesItsCallersReferenceAndJoinWaits) {
    std::atomic<int> done{0};
    zu::ThreadGroup group;
    for (int i = 0; i < 3; ++i)
        std::make_shared<Sleeper>(done, false)->start(group);
    group.join();
    EXPECT_EQ(done.load(), 3);
    EXPECT_EQ(group.running(), 0u);
}

TEST(Thread, ErrorThatEndsRunIsKeptWithTheObjectAndLogged) {
    std::atomic<int> done{0};
    zu::ThreadGroup group;
    auto worker = std::make_shared<Sleeper>(done, true);
    test::LogCapture log;
    worker->start(group);
    group.join();
    EXPECT_TRUE(worker->finished());
    ASSERT_TRUE(worker->error());
    EXPECT_THROW(std::rethrow_exception(worker->error()), std::runtime_error);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "ERROR: A thread ended with an error: " + zu::messageOf(worker->error()) + "\n"});
}

// The end of the group is the end of its threads: every one, also those its threads started, has left
// `run` and let go of its object, with no wait of the caller's own.
TEST(ThreadGroup, DestroyingTheGroupJoinsEveryThread) {
    std::atomic<int> done{0};
    std::vector<std::weak_ptr<Sleeper>> workers;
    {
        zu::ThreadGroup group;
        for (int i = 0; i < 4; ++i) {
            auto worker = std::make_shared<Sleeper>(done, i == 0, 2);
            workers.push_back(worker);
            worker->start(group);
        }
    }
    // Four workers with two children each make 4 + 4 * 2 = 12, including the one that fails. Weak
    // pointers watch the workers without keeping them alive.
    EXPECT_EQ(done.load(), 12);
    for (const auto& worker : workers)
        EXPECT_TRUE(worker.expired());
}

class Waiter : public zu::Thread {
public:
    // Starts out true, so false can only be the result of a pause that was cut short.
    bool paused = true;

protected:
    void run() override { paused = zu::Thread::pause(std::chrono::seconds(30)); }
};

TEST(ThreadGroup, AStopEndsThePausesOfItsThreadsOnly) {
    zu::ThreadGroup stopping, other;
    auto stopped = std::make_shared<Waiter>();
    auto going = std::make_shared<Waiter>();
    stopped->start(stopping);
    going->start(other);
    const auto start = std::chrono::steady_clock::now();
    // The thread may not have reached its pause yet; the stop has to end it in that case as well.
    stopping.requestStop();
    stopping.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(stopped->paused);
    EXPECT_EQ(other.running(), 1u);
    // Without this stop the join would last for the rest of the 30 s pause.
    other.requestStop();
    other.join();
    EXPECT_FALSE(going->paused);
}

}  // namespace
