#pragma once
// Relays a child's standard output, line by line, to a progress callback on a thread of its own, and
// says when it has relayed the last line (the stream ended, failed or was stopped), so that the outcome of
// an installation reaches the movie only after its progress. A failed or stopped read ends it quietly
// (the thread object keeps the error).
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "win32/handle.h"
#include "zu/install/pipereader.h"
#include "zu/thread.h"

namespace zu::install {

class StdoutInstallThread : public zu::Thread {
public:
    using Callback = std::function<void(const std::string&)>;

    // Raises zu::Win32Exception when the end-of-relay event cannot be made.
    StdoutInstallThread(std::shared_ptr<PipeReader> stream, Callback progress);

    // Waits until the last line was relayed, for at most `milliseconds`; true when it was.
    bool waitRelayed(DWORD milliseconds) const noexcept;

protected:
    void run() override;

private:
    std::shared_ptr<PipeReader> stream_;
    Callback progress_;
    win32::UniqueHandle relayed_;
};

}  // namespace zu::install
