#pragma once
// GoogleTest's own Notification is built on std::mutex and std::condition_variable, which the Windows
// compilers' thread model (Win32 threads, no winpthread) does not have. This one, on a manual-reset event,
// takes its place: it is force-included into GoogleTest and every test on Windows.
#ifdef _WIN32
#include <windows.h>

namespace testing::internal {

class Notification {
public:
    Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(event_); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

private:
    HANDLE event_;
};

}  // namespace testing::internal

#define GTEST_HAS_NOTIFICATION_ 1
#endif
