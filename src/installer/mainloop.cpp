#include "installer/mainloop.h"

#include <windows.h>

#include <exception>
#include <string>

#include "installer/errorreport.h"
#include "installer/installerthread.h"
#include "installer/program.h"
#include "zu/logger.h"

namespace installer {

int messageLoop(const std::atomic<bool>& flashWindowRequested, const std::atomic<bool>& quitRequested,
                const std::function<void()>& openFlashWindow) {
    MSG msg{};
    while (true) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(msg.wParam);  // WM_QUIT
        if (got == -1) {
            zu::logger::info("The message loop failed: " + std::to_string(GetLastError()));
            return kExitBootstrapFailed;
        }
        if (msg.hwnd == nullptr && msg.message == kBootstrapDoneMessage) {
            if (flashWindowRequested) {
                try {
                    openFlashWindow();
                } catch (const std::exception& e) {
                    zu::logger::info(std::string("Unable to open the Flash window: ") + e.what());
                    logCauses(std::current_exception());
                    return kExitBootstrapFailed;
                }
                continue;
            }
            // The bootstrap failed (quitRequested); with neither flag there is nothing to wait for either.
            if (!quitRequested) zu::logger::info("The bootstrap ended without a request");
            return kExitBootstrapFailed;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace installer
