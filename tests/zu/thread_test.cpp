#include "zu/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "zu/nativethread.h"

namespace {

class Sleeper : public zu::Thread {
public:
    Sleeper(std::atomic<int>& done, bool fail) : done_(done), fail_(fail) {}

protected:
    void run() override {
        zu::sleepFor(std::chrono::milliseconds(100));
        ++done_;
        if (fail_) throw std::runtime_error("worker failed");
    }

private:
    std::atomic<int>& done_;
    bool fail_;
};

TEST(Thread, StartedThreadOutlivesItsCallersReferenceAndWaitForAllWaits) {
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i)
        std::make_shared<Sleeper>(done, false)->start();
    zu::Thread::waitForAll();
    EXPECT_EQ(done.load(), 3);
}

TEST(Thread, ErrorThatEndsRunIsKeptWithTheObject) {
    std::atomic<int> done{0};
    auto worker = std::make_shared<Sleeper>(done, true);
    worker->start();
    zu::Thread::waitForAll();
    EXPECT_TRUE(worker->finished());
    ASSERT_TRUE(worker->error());
    EXPECT_THROW(std::rethrow_exception(worker->error()), std::runtime_error);
}

}  // namespace
