#pragma once
// The bootstrap thread: makes sure the Flash control is installed, downloads the installer movie,
// lists its folder in the Flash trust file, then asks the main thread to open the movie; or shows
// the one error box and asks the main thread to end the program.
#include <windows.h>

#include <atomic>
#include <exception>
#include <string>

#include "installer/finboxdynamic.h"
#include "installer/programevents.h"
#include "zu/thread.h"

namespace installer {

class InstallerWindow;

inline constexpr char kFlashInstallFailedMessage[] =
    "The Flash Player 10 ActiveX did not properly install, please install it manually and start the "
    "installer again.";
// How long "Launching installer" stays up when the control was already there.
inline constexpr unsigned kLaunchPauseMs = 4000;

class InstallerThread : public zu::Thread {
public:
    // `trustedFolder` is the folder that holds the movie. The outcome goes to `events` once the status
    // window is closed (the close alone may be handled inside a loop that then waits with nothing more to
    // come). `library` and `events` must outlive the thread.
    InstallerThread(const finboxdynamic::Library& library, const ProgramEvents& events, std::string moviePath,
                    std::string movieUrl, InstallerWindow* statusWindow, std::string trustedFolder);

protected:
    void run() override;

private:
    // The bootstrap's steps, in order: what is there, what is fetched, what is written, what is shown.
    void steps();
    // Installs the control unless version 10 or later is there; true when it was there already.
    bool ensureFlash();
    void fetchMovie();
    void trustMovieFolder();
    void launch(bool flashWasPresent);

    void status(const wchar_t* text);
    // Logs the failure and shows the one error box; never raises.
    void reportFailure(const std::exception_ptr& error) noexcept;
    // Closes the status window, then reports `outcome`.
    void finish(BootstrapOutcome outcome);

    const finboxdynamic::Library& library;
    const ProgramEvents& events;
    std::string moviePath;
    std::string movieUrl;
    std::atomic<InstallerWindow*> statusWindow;
    std::string trustedFolder;
};

}  // namespace installer
