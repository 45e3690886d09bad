#pragma once
// A thread of the system that its owner ends with join(). The destructor
// joins a thread still running, so none outlives the object that owns it. On Windows a thread is the
// system's own: no thread library comes along.
#include <chrono>
#include <functional>
#include <memory>

namespace zu {

class NativeThread {
public:
    NativeThread() noexcept;
    // Starts `body` on a new thread; throws Win32Exception when the system refuses. An exception that
    // leaves `body` ends the program, as it would on any thread.
    explicit NativeThread(std::function<void()> body);
    NativeThread(NativeThread&&) noexcept;
    NativeThread& operator=(NativeThread&&) noexcept;
    ~NativeThread();

    bool joinable() const noexcept;
    // Waits for the thread to end. Without a thread it does nothing.
    void join() noexcept;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// Blocks the calling thread for `duration`.
void sleepFor(std::chrono::milliseconds duration) noexcept;

}  // namespace zu
