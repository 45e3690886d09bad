#include "ui/component/continuousprogresscomponent.h"

#include <commctrl.h>

namespace ui {

ContinuousProgressComponent::ContinuousProgressComponent() { className = PROGRESS_CLASSW; }

ContinuousProgressComponent::~ContinuousProgressComponent() {
    stop();
    join();
}

HWND ContinuousProgressComponent::create() {
    // The progress class lives in comctl32: registered (and the library loaded) by the first create, not
    // before, so that a window can show while it loads.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    HWND window = BaseComponent::create();
    SendMessageW(window, PBM_SETSTEP, 1, 0);
    if (!animation.joinable()) animation = zu::NativeThread([this] { animate(); });
    return window;
}

void ContinuousProgressComponent::stop() { stopped.store(true); }

void ContinuousProgressComponent::join() {
    if (animation.joinable()) animation.join();
}

void ContinuousProgressComponent::animate() {
    // Posts only: the thread never waits for the window's thread, which may be busy.
    while (!stopped.load()) {
        PostMessageW(handle, PBM_STEPIT, 0, 0);
        Sleep(kProgressPeriodMs);
    }
}

}  // namespace ui
