#pragma once
// The program's event channel to its window thread: a message-only window, made on that thread, that
// other threads post events to. Each event carries its outcome with it. Messages posted to a window
// reach it through any modal loop that runs meanwhile (an error box, a window being dragged), where a
// thread message would be lost; the window keeps what arrived until the main loop takes it.
#include <windows.h>

#include <optional>

#include "win32/handle.h"

namespace installer {

// How the bootstrap ended.
enum class BootstrapOutcome : WPARAM {
    ShowMovie = 1,  // the movie is in place: open the Flash window
    Failed = 2,     // the error box was shown: end the program
};

// Posted to the event window when the bootstrap has ended and closed the status window; its wParam is the
// BootstrapOutcome.
inline constexpr UINT kBootstrapDoneMessage = WM_APP + 0x101;

namespace detail {
inline void destroyWindow(HWND window) noexcept { DestroyWindow(window); }
}  // namespace detail

class ProgramEvents {
public:
    // Makes the window on the calling thread, which must run the loop. Raises zu::Win32Exception.
    ProgramEvents();
    ~ProgramEvents() = default;
    ProgramEvents(const ProgramEvents&) = delete;
    ProgramEvents& operator=(const ProgramEvents&) = delete;

    // Any thread. False when the event could not be posted.
    bool postBootstrapDone(BootstrapOutcome outcome) const noexcept;

    // Window thread: how the bootstrap ended, once that event has arrived; taken only once. An outcome
    // of another value than the known ones is kept as it came.
    std::optional<BootstrapOutcome> takeBootstrapOutcome() noexcept;

    HWND handle() const noexcept { return window_.get(); }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    win32::Unique<win32::NullTraits<HWND, detail::destroyWindow>> window_;
    WNDPROC previousProc_ = nullptr;
    std::optional<BootstrapOutcome> bootstrapOutcome_;
};

}  // namespace installer
