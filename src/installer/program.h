#pragma once
// The program's start-up, main function and shut-down, apart from the Windows entry point so that
// tests can see the pieces.
#include <windows.h>

#include <memory>

#include "installer/settings.h"

namespace installer {

class InstallerWindow;

// Exit codes. A normal close of the Flash window gives the quit message's code, 0.
inline constexpr int kExitThreadFailed = 1;     // the bootstrap thread could not be created
inline constexpr int kExitBootstrapFailed = 2;  // the bootstrap showed its error box
inline constexpr int kExitStartupFailed = 3;    // module start-up failed (library, sockets, COM)

// What runs before the main function and after it, in order: COM for the main thread, the
// registry roots, the shared configuration parser, Windows Sockets, the Flash control library.
// Destruction reverses it. Raises zu::Exception when a step fails.
class ModuleScope {
public:
    ModuleScope();
    ~ModuleScope();
    ModuleScope(const ModuleScope&) = delete;
    ModuleScope& operator=(const ModuleScope&) = delete;

private:
    bool comInitialized = false;
    bool socketsStarted = false;
};

// The main function: status window, bootstrap thread, message loop. Returns the exit code once
// every thread the program started has ended.
int runMain();

// The message loop; `statusWindow` is the status window (may be gone by the time the loop ends).
int messageLoop(const BootstrapSettings& settings, const std::string& moviePath, InstallerWindow* statusWindow);

}  // namespace installer
