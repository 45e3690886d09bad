#include "installer/installerthread.h"

#include <windows.h>

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "installer/errorreport.h"
#include "installer/finboxdynamic.h"
#include "installer/installerwindow.h"
#include "installer/moviefetch.h"
#include "win32/wide.h"
#include "zu/install/flashinstaller.h"

namespace installer {

InstallerThread::InstallerThread(const finboxdynamic::Library& library, const ProgramEvents& events,
                                 std::string moviePath, std::string movieUrl, InstallerWindow* statusWindow,
                                 std::string trustedFolder)
    : library(library),
      events(events),
      moviePath(std::move(moviePath)),
      movieUrl(std::move(movieUrl)),
      statusWindow(statusWindow),
      trustedFolder(std::move(trustedFolder)) {}

void InstallerThread::status(const wchar_t* text) {
    if (InstallerWindow* window = statusWindow.load()) window->setStatus(text);
}

void InstallerThread::steps() {
    zu::logger::info("Start of Main");
    const bool flashWasPresent = ensureFlash();
    fetchMovie();
    trustMovieFolder();
    launch(flashWasPresent);
}

bool InstallerThread::ensureFlash() {
    status(L"Installing Flash");
    if (library.isFlashVersionAtLeast(10, 0)) return true;
    zu::logger::info("Flash is not already installed");
    try {
        zu::install::FlashInstaller::install();
    } catch (const zu::ZUException& e) {
        throw zu::ZUException(e.cause(), kFlashInstallFailedMessage);
    }
    return false;
}

void InstallerThread::fetchMovie() {
    zu::logger::info("Getting ready to download swf");
    status(L"Downloading the installer swf");
    // A movie left by an earlier run must not stand in for one this run failed to fetch: the download
    // raises nothing for an answer other than 200 and then writes no file.
    protectMovieFolder(trustedFolder, moviePath);
    DeleteFileW(win32::widen(moviePath).c_str());
    downloadMovie(movieUrl, moviePath);
    zu::logger::info("Downloaded swf");
}

void InstallerThread::trustMovieFolder() {
    status(L"Writing the Flash trust file");
    zu::install::FlashInstaller::writeTrustFile(trustedFolder);
}

void InstallerThread::launch(bool flashWasPresent) {
    zu::logger::info("Registering f-in-box plugin");
    status(L"Launching installer");
    if (flashWasPresent) Sleep(kLaunchPauseMs);
}

void InstallerThread::run() {
    // Anything but a completed bootstrap ends the program.
    BootstrapOutcome outcome = BootstrapOutcome::Failed;
    try {
        steps();
        outcome = BootstrapOutcome::ShowMovie;
    } catch (...) {
        reportFailure(std::current_exception());
    }
    finish(outcome);
}

void InstallerThread::reportFailure(const std::exception_ptr& error) noexcept {
    try {
        const std::string message = logBootstrapFailure(error);
        InstallerWindow* window = statusWindow.load();
        showErrorBox(window ? window->getHandle() : nullptr, message, error);
    } catch (...) {
        // Even a failure of the report must not leave the program waiting for a window that will never come.
        zu::logger::logFailure(zu::logger::WARN, "The bootstrap's failure could not be reported",
                               std::current_exception());
    }
}

void InstallerThread::finish(BootstrapOutcome outcome) {
    zu::logger::info("Killing the flash-less window");
    InstallerWindow* window = statusWindow.load();
    if (window) {
        SendMessageW(window->getHandle(), WM_CLOSE, 0, 0);
        window->stopProgress();
    }
    statusWindow = nullptr;
    zu::logger::info("Killed the flash-less window");
    events.postBootstrapDone(outcome);
}

}  // namespace installer
