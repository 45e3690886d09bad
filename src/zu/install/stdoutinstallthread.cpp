/*
 * Feeds each line of the stream to the callback in run(), then sets a manual-reset event, so
 * waitRelayed() keeps succeeding once the relay has ended.
 */
#include "zu/install/stdoutinstallthread.h"

#include "win32/errortext.h"

namespace zu::install {

StdoutInstallThread::StdoutInstallThread(std::shared_ptr<PipeReader> stream, Callback progress)
    : stream_(std::move(stream)),
      progress_(std::move(progress)),
      relayed_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!relayed_) win32::throwLastError("CreateEventW");
}

bool StdoutInstallThread::waitRelayed(DWORD milliseconds) const noexcept {
    return WaitForSingleObject(relayed_.get(), milliseconds) == WAIT_OBJECT_0;
}

void StdoutInstallThread::run() {
    // Signalling from a destructor also covers an exception leaving readLines, so waiters are
    // released then too.
    struct Relayed {
        HANDLE event;
        ~Relayed() { SetEvent(event); }
    } relayed{relayed_.get()};
    stream_->readLines(progress_);
}

}  // namespace zu::install
