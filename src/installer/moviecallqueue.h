#pragma once
// Calls into the movie made on other threads, carried to the window's thread in the order they were
// made. A worker hands its call over and goes on; the window's thread, woken once per batch, makes the
// calls itself. One cross-thread round trip per call would bound progress to the speed of a thread
// switch. A caller that needs the movie's reply waits for its own call only.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/sync.h"

namespace installer {

class MovieCallQueue {
public:
    struct Reply {
        std::string text;
        bool done = false;
    };
    struct Call {
        std::string request;
        std::shared_ptr<Reply> reply;  // null: nobody waits for the reply
    };
    enum class Added { Queued, QueuedWake, Closed };

    // At most `limit` calls wait: a faster producer is held back instead of filling memory.
    explicit MovieCallQueue(size_t limit) : limit_(limit) {}

    // Blocks while the queue is full. QueuedWake: the window's thread must be woken for this batch.
    Added add(Call call);
    // Window thread: up to `most` calls, oldest first; `more` tells whether calls are left behind. The
    // window's thread stays responsible for the queue (no wake is asked for) until `settle` succeeds.
    std::vector<Call> take(size_t most, bool& more);
    // Window thread: true when nothing waits; the next call will then ask for a wake again.
    bool settle();
    // Window thread: the batch's replies are written; their callers may read them.
    void answered(const std::vector<Call>& batch);
    // The reply's text once its call was made, or empty when the queue was closed first.
    std::string waitFor(const Reply& reply);
    // Drops what waits and refuses later calls; releases every waiting caller.
    void close();

private:
    const size_t limit_;
    zu::Mutex mutex_;
    zu::ConditionVariable changed_;
    std::deque<Call> calls_;
    bool wakeOwed_ = false;
    bool closed_ = false;
};

}  // namespace installer
