#pragma once
// Collects what an installer reports through its three callbacks, from any thread.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/sync.h"

namespace test {

class Recorder {
public:
    std::function<void(const std::string&)> complete() {
        return [this](const std::string& t) { add(completes_, t); };
    }
    std::function<void(const std::string&)> progress() {
        return [this](const std::string& t) { add(progress_, t); };
    }
    std::function<void(const std::string&)> error() {
        return [this](const std::string& t) { add(errors_, t); };
    }

    // Waits until `count` progress texts have arrived (the relay thread may still be running).
    std::vector<std::string> progressLines(size_t count, std::chrono::seconds timeout = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return progress_.size() >= count; });
        return progress_;
    }
    std::vector<std::string> completes() {
        std::lock_guard lock(mutex_);
        return completes_;
    }
    std::vector<std::string> errors() {
        std::lock_guard lock(mutex_);
        return errors_;
    }

private:
    void add(std::vector<std::string>& to, const std::string& text) {
        std::lock_guard lock(mutex_);
        to.push_back(text);
        changed_.notify_all();
    }

    zu::Mutex mutex_;
    zu::ConditionVariable changed_;
    std::vector<std::string> completes_, progress_, errors_;
};

}  // namespace test
