#pragma once
// A window plug-in that records the movie calls made through doCallback, from any thread.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "base/sync.h"
#include "zu/application/applicationinterfaces.h"

namespace test {

class RecordingWindow : public zu::application::IApplicationWindow {
public:
    using Call = std::pair<std::string, std::string>;  // movie function, its one text argument

    void setApplication(zu::application::IZUApplication* application) override { application_ = application; }
    zu::application::IZUApplication* getApplication() override { return application_; }
    external::Variant doCallback(const std::string& name, const std::vector<external::Variant>& arguments) override {
        std::lock_guard lock(mutex_);
        calls_.emplace_back(name, arguments.size() == 1 ? arguments[0].asText()
                                                        : "<" + std::to_string(arguments.size()) + " arguments>");
        changed_.notify_all();
        return {};
    }
    IApplicationWindow* getWindow() override { return this; }
    void startMove() override {}
    void stopMove() override {}

    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    // Waits until a call of `function` has arrived (or the time is up) and answers every call so far.
    std::vector<Call> waitFor(const std::string& function, std::chrono::seconds timeout = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] {
            for (const Call& c : calls_)
                if (c.first == function) return true;
            return false;
        });
        return calls_;
    }
    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The texts of one movie function, in arrival order.
    std::vector<std::string> texts(const std::string& function) {
        std::vector<std::string> out;
        for (const Call& c : calls())
            if (c.first == function) out.push_back(c.second);
        return out;
    }

private:
    zu::application::IZUApplication* application_ = nullptr;
    zu::Mutex mutex_;
    zu::ConditionVariable changed_;
    std::vector<Call> calls_;
};

}  // namespace test
