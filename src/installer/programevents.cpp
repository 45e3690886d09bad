#include "installer/programevents.h"

#include <utility>

#include "win32/errortext.h"

namespace installer {

ProgramEvents::ProgramEvents()
    : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {
    if (!window_) win32::throwLastError("Could not create the event window");
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previousProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window_.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProgramEvents::windowProc)));
}

bool ProgramEvents::postBootstrapDone(BootstrapOutcome outcome) const noexcept {
    return PostMessageW(window_.get(), kBootstrapDoneMessage, static_cast<WPARAM>(outcome), 0) != 0;
}

std::optional<BootstrapOutcome> ProgramEvents::takeBootstrapOutcome() noexcept {
    return std::exchange(bootstrapOutcome_, std::nullopt);
}

LRESULT CALLBACK ProgramEvents::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* events = reinterpret_cast<ProgramEvents*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!events) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == kBootstrapDoneMessage) {
        events->bootstrapOutcome_ = static_cast<BootstrapOutcome>(wParam);
        return 0;
    }
    // The window's last message: unhook it here, then still let the previous procedure see the
    // message below.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(events->previousProc_));
    }
    return CallWindowProcW(events->previousProc_, hwnd, message, wParam, lParam);
}

}  // namespace installer
