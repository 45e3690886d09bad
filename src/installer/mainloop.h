#pragma once
// The main thread's message loop. It dispatches messages until the Flash window asks to quit, and acts
// when the bootstrap thread reports its end (an event to `events`, posted after the bootstrap has closed
// the status window, with its outcome): it opens the Flash window, or leaves.
#include <windows.h>

#include <functional>

#include "installer/programevents.h"

namespace installer {

// Returns the quit message's code (0 after a normal close of the Flash window), or kExitBootstrapFailed
// when the bootstrap failed or `openFlashWindow` raised (logged).
int messageLoop(ProgramEvents& events, const std::function<void()>& openFlashWindow);

// Waits until `object` is signalled, answering the calls sent to this thread's windows meanwhile: a
// worker may be inside such a call while this thread waits for it, and other programs' calls get an
// answer too. Nothing posted is dispatched.
void waitAnswering(HANDLE object);

}  // namespace installer
