#pragma once
// The platform thread class: a heap object whose `run` is the body of a thread of its own.
// A started thread keeps its object alive until `run` returns, so callers may drop their reference
// at once. The process can wait for every thread it started before it tears down shared state.
#include <chrono>
#include <exception>
#include <memory>

namespace zu {

class Thread : public std::enable_shared_from_this<Thread> {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread() = default;

    // Starts `run` on a new thread (default stack size). The object must be held by a shared_ptr.
    void start();

    // The error that ended `run`, kept with the object; null while running or after a normal end.
    std::exception_ptr error() const;
    bool finished() const noexcept;

    // Blocks until every thread started through this class has left `run`.
    static void waitForAll();
    // The same, for at most `timeout`; true when none is left.
    static bool waitForAll(std::chrono::milliseconds timeout);

    // The program is ending: every `pause` returns at once, now and later. Work in progress goes on;
    // only waits that no one would miss are cut short.
    static void requestStop();
    // Waits `duration`, or less when the program ends meanwhile; false when it is ending.
    static bool pause(std::chrono::milliseconds duration);

protected:
    virtual void run() = 0;

private:
    void body() noexcept;

    std::exception_ptr error_;
    bool finished_ = false;
};

}  // namespace zu
