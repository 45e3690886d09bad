#pragma once
// The bootstrap thread: makes sure the Flash control is installed, downloads the installer movie,
// lists its folder in the Flash trust file, then asks the main thread to open the movie; or shows
// the one error box and asks the main thread to end the program.
#include <windows.h>

#include <atomic>
#include <string>

#include "zu/thread.h"

namespace installer {

class InstallerWindow;

// Written once each, by the bootstrap thread, before it closes the status window; read by the main
// loop after that close wakes it. Exactly one of them is set in a run.
extern std::atomic<bool> flashWindowRequested;
extern std::atomic<bool> quitRequested;

inline constexpr char kFlashInstallFailedMessage[] =
    "The Flash Player 10 ActiveX did not properly install, please install it manually and start the "
    "installer again.";
// Posted to the main thread once the status window is closed. The synchronous close alone may be
// handled inside the loop's PeekMessage, which leaves the loop in WaitMessage with nothing more to come.
inline constexpr UINT kBootstrapDoneMessage = WM_APP + 0x101;
// How long "Launching installer" stays up when the control was already there.
inline constexpr unsigned kLaunchPauseMs = 4000;

class InstallerThread : public zu::Thread {
public:
    // `trustedFolder` is the folder that holds the movie.
    InstallerThread(std::string moviePath, std::string movieUrl, InstallerWindow* statusWindow,
                    std::string trustedFolder);

protected:
    void run() override;

private:
    void steps();
    void downloadMovie();
    void protectMovieFolder();
    void status(const wchar_t* text);
    // Inside a handler only: the box tells the cause of the exception being handled.
    void showError(const std::string& message);
    void closeStatusWindow();

    std::string moviePath;
    std::string movieUrl;
    std::atomic<InstallerWindow*> statusWindow;
    std::string trustedFolder;
    DWORD mainThreadId;  // the thread that built this object and runs the message loop
};

}  // namespace installer
