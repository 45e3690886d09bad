#include "installer/singleinstance.h"

namespace installer {
namespace {

// "Local\": one copy per session; copies in other users' sessions do not see each other.
constexpr wchar_t kMutexName[] = L"Local\\VelvinDesktopInstaller.Instance";

}  // namespace

SingleInstance::SingleInstance() : mutex_(CreateMutexW(nullptr, FALSE, kMutexName)) {
    // A mutex that cannot be made (another object holds the name) also means somebody else is there.
    first_ = mutex_ && GetLastError() != ERROR_ALREADY_EXISTS;
}

void SingleInstance::bringToFront(HWND window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

}  // namespace installer
