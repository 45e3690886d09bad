#pragma once
// The program's main function, apart from the Windows entry point so that tests can see the pieces.
namespace installer {

// Exit codes. A normal close of the Flash window gives the quit message's code, 0.
inline constexpr int kExitThreadFailed = 1;     // the bootstrap thread could not be created
inline constexpr int kExitBootstrapFailed = 2;  // the bootstrap showed its error box
inline constexpr int kExitStartupFailed = 3;    // module start-up failed (library, sockets, COM)
inline constexpr int kExitAlreadyRunning = 4;   // another copy runs in this session; it was brought to the front

// The main function: status window, the process-wide set-up, bootstrap thread, message loop, then the
// wait for every thread the program started. Returns the exit code.
int runMain();

}  // namespace installer
