#include "installer/singleinstance.h"

#include "installer/settings.h"
#include "ui/window/standardwindow.h"
#include "win32/wide.h"

namespace installer {
namespace {

// "Local\": one copy per session; copies in other users' sessions do not see each other.
constexpr wchar_t kMutexName[] = L"Local\\VelvinDesktopInstaller.Instance";

}  // namespace

SingleInstance::SingleInstance() : mutex_(CreateMutexW(nullptr, FALSE, kMutexName)) {
    // A mutex that cannot be made (another object holds the name) also means somebody else is there.
    first_ = mutex_ && GetLastError() != ERROR_ALREADY_EXISTS;
}

bool SingleInstance::activateFirst() {
    const BootstrapSettings settings = parseSettings(defaultSettings);
    HWND window = FindWindowW(nullptr, win32::widen(settings.title).c_str());
    if (!window) window = FindWindowW(ui::kStandardWindowClass, nullptr);
    if (!window) return false;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return true;
}

}  // namespace installer
