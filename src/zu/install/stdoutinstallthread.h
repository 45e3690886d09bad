#pragma once
// Relays a child's standard output, line by line, to a progress callback on a thread of its own.
// It lives until the stream ends or is stopped; nobody waits for it. A failed or stopped read ends
// it quietly (the thread object keeps the error).
#include <functional>
#include <memory>
#include <string>

#include "zu/install/pipereader.h"
#include "zu/thread.h"

namespace zu::install {

class StdoutInstallThread : public zu::Thread {
public:
    using Callback = std::function<void(const std::string&)>;

    StdoutInstallThread(std::shared_ptr<PipeReader> stream, Callback progress)
        : stream_(std::move(stream)), progress_(std::move(progress)) {}

protected:
    void run() override { stream_->readLines(progress_); }

private:
    std::shared_ptr<PipeReader> stream_;
    Callback progress_;
};

}  // namespace zu::install
