/*
 * Reads a pipe with overlapped I/O so that stop, called from another thread, can end a waiting
 * read. Each pending read waits on two events, its own completion and the stop signal, which is
 * not reset, so later reads throw at once. Reads share readDone_, so they must not overlap.
 */
#include "zu/install/pipereader.h"

#include "base/exception.h"
#include "win32/errortext.h"

namespace zu::install {
namespace {

win32::UniqueHandle newEvent() {
    // Manual reset matters for stop_: with automatic reset, the test in stopped() would itself
    // clear the signal.
    win32::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) win32::throwLastError("");  // the system's text alone
    return event;
}

}  // namespace

PipeReader::PipeReader(win32::UniqueHandle pipe) : pipe_(std::move(pipe)), readDone_(newEvent()), stop_(newEvent()) {}

std::optional<size_t> PipeReader::read(char* buffer, size_t size) {
    if (stopped()) throw IOException("Pipe closed");
    OVERLAPPED overlapped{};
    overlapped.hEvent = readDone_.get();
    ResetEvent(readDone_.get());
    DWORD count = 0;
    // Capped so that a huge size cannot wrap when narrowed to DWORD.
    DWORD request = size > 0x7fffffff ? 0x7fffffff : static_cast<DWORD>(size);
    if (!ReadFile(pipe_.get(), buffer, request, &count, &overlapped)) {
        DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE) return std::nullopt;
        if (error != ERROR_IO_PENDING) win32::throwError<IOException>("Pipe", error);
        HANDLE waits[] = {readDone_.get(), stop_.get()};
        DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        // If both events are set, the lower index wins and the finished read counts.
        if (which != WAIT_OBJECT_0) CancelIoEx(pipe_.get(), &overlapped);
        // The kernel owns `overlapped` and `buffer` until the read has completed or been cancelled.
        if (!GetOverlappedResult(pipe_.get(), &overlapped, &count, TRUE)) {
            error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) return std::nullopt;
            if (error == ERROR_OPERATION_ABORTED) throw IOException("Pipe closed");
            win32::throwError<IOException>("Pipe", error);
        }
        // Cancelling can come too late; bytes that did arrive are still returned, and the next
        // read throws.
        if (which != WAIT_OBJECT_0 && count == 0) throw IOException("Pipe closed");
    }
    return count;
}

void PipeReader::stop() noexcept { SetEvent(stop_.get()); }

bool PipeReader::stopped() const noexcept { return WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0; }

}  // namespace zu::install
