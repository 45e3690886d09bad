#pragma once
// The main thread's message loop. It dispatches messages until the Flash window asks to quit, and
// acts when the bootstrap thread reports its end (kBootstrapDoneMessage, posted after the bootstrap
// has set one of its two flags and closed the status window): it opens the Flash window, or leaves.
#include <atomic>
#include <functional>

namespace installer {

// Returns the quit message's code (0 after a normal close of the Flash window), or kExitBootstrapFailed
// when the bootstrap failed or `openFlashWindow` raised (logged).
int messageLoop(const std::atomic<bool>& flashWindowRequested, const std::atomic<bool>& quitRequested,
                const std::function<void()>& openFlashWindow);

}  // namespace installer
