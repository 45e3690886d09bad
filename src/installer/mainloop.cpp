#include "installer/mainloop.h"

#include <windows.h>

#include <exception>
#include <string>

#include "base/failurelog.h"
#include "base/logger.h"
#include "installer/errorreport.h"
#include "installer/program.h"
#include "win32/errortext.h"

namespace installer {

int messageLoop(ProgramEvents& events, const std::function<void()>& openFlashWindow) {
    MSG msg{};
    while (true) {
        // The event reaches its window through whichever loop runs: this one, or a modal one inside a
        // message this one dispatched (or before it started).
        if (std::optional<BootstrapOutcome> outcome = events.takeBootstrapOutcome()) {
            if (*outcome == BootstrapOutcome::ShowMovie) {
                try {
                    openFlashWindow();
                } catch (const std::exception&) {
                    zu::logger::logFailure(zu::logger::INFO, "Unable to open the Flash window",
                                           std::current_exception());
                    return kExitBootstrapFailed;
                }
                continue;
            }
            // The bootstrap failed; with an outcome of no known kind there is nothing to wait for either.
            if (*outcome != BootstrapOutcome::Failed) zu::logger::info("The bootstrap ended without a request");
            return kExitBootstrapFailed;
        }
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(msg.wParam);  // WM_QUIT
        if (got == -1) {
            win32::logLastError(zu::logger::INFO, "The message loop failed");
            return kExitBootstrapFailed;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void waitAnswering(HANDLE object) {
    // Answers what was sent before each wait too: the wait wakes only for calls that come later.
    MSG message;
    do {
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    } while (MsgWaitForMultipleObjects(1, &object, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1);
}

}  // namespace installer
