/*
 * Hands calls from worker threads to the window's thread through a deque, with one mutex guarding
 * it, the replies' done flags and the note of an outstanding wake. Workers enter through add and
 * may block in waitFor; the window's thread takes a batch, reports it answered and settles.
 * Full-queue producers and reply waiters share one condition variable, hence notify_all.
 */
#include "installer/moviecallqueue.h"

namespace installer {

MovieCallQueue::Added MovieCallQueue::add(Call call) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || calls_.size() < limit_; });
    if (closed_) return Added::Closed;
    calls_.push_back(std::move(call));
    // Of three quick adds, only the first returns QueuedWake.
    if (wakeOwed_) return Added::Queued;
    wakeOwed_ = true;
    return Added::QueuedWake;
}

std::vector<MovieCallQueue::Call> MovieCallQueue::take(size_t most, bool& more) {
    std::vector<Call> batch;
    {
        std::lock_guard lock(mutex_);
        while (!calls_.empty() && batch.size() < most) {
            batch.push_back(std::move(calls_.front()));
            calls_.pop_front();
        }
        more = !calls_.empty();
    }
    // Room again for a held-back producer.
    changed_.notify_all();
    return batch;
}

bool MovieCallQueue::settle() {
    std::lock_guard lock(mutex_);
    // Tested under add's lock, so a call arriving after the last take cannot be stranded without a
    // wake.
    if (!calls_.empty()) return false;
    wakeOwed_ = false;
    return true;
}

void MovieCallQueue::answered(const std::vector<Call>& batch) {
    bool anyone = false;
    {
        std::lock_guard lock(mutex_);
        for (const Call& call : batch) {
            if (!call.reply) continue;
            call.reply->done = true;
            anyone = true;
        }
    }
    if (anyone) changed_.notify_all();
}

std::string MovieCallQueue::waitFor(const Reply& reply) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || reply.done; });
    return reply.done ? reply.text : std::string();
}

void MovieCallQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        calls_.clear();
    }
    changed_.notify_all();
}

}  // namespace installer
