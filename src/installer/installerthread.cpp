#include "installer/installerthread.h"

#include <windows.h>

#include "base/exception.h"
#include "base/logger.h"
#include "installer/errorreport.h"
#include "installer/finboxdynamic.h"
#include "installer/installerwindow.h"
#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/securefolder.h"
#include "win32/wide.h"
#include "zu/install/flashinstaller.h"
#include "zu/net/httpdownloader.h"
#include "zu/net/neterrors.h"
#include "zu/net/settings.h"
#include "zu/net/tempfile.h"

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

void InstallerThread::showError(const std::string& message) {
    InstallerWindow* window = statusWindow.load();
    showErrorBox(window ? window->getHandle() : nullptr, message, std::current_exception());
}

// The movie is written under a fresh name of its own in the protected folder, created new (never through a
// file or link found there), and moved to its place only when complete, so a broken-off download or a full
// disk never leaves a truncated movie for the player.
void InstallerThread::downloadMovie() {
    const std::string partPath =
        moviePath + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + ".part";
    zu::net::RemoveFileAtExit removePart(partPath);  // nothing is left to remove once it is moved
    win32::ProtectedSecurity security(false);
    zu::net::HttpDownloader downloader;
    // A movie is small; anything near the general limit is not the movie.
    downloader.setMaxBytes(zu::net::movieMaxBytes());
    const int status = downloader.downloadNewFile(zu::net::Uri::parse(movieUrl), partPath, security.attributes());
    // Any answer but 200 writes no file.
    if (!win32::pathExists(partPath))
        throw zu::ZUDownloadException(std::make_exception_ptr(zu::net::HttpStatusException(status, movieUrl)),
                                      "The installer movie could not be downloaded from " + movieUrl);
    if (!MoveFileExW(win32::widen(partPath).c_str(), win32::widen(moviePath).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string reason = win32::errorText(GetLastError());
        throw zu::ZUFileException(std::make_exception_ptr(zu::IOException(moviePath + ": " + reason)),
                                  "Unable to write to the file at " + moviePath);
    }
}

// The program's data folder and the movie's folder: made, repaired or replaced so that users cannot change
// what the control loads and what the trust file names.
void InstallerThread::protectMovieFolder() {
    try {
        const size_t slash = trustedFolder.find_last_of("/\\");
        if (slash != std::string::npos) win32::ensureProtectedFolder(trustedFolder.substr(0, slash));
        win32::ensureProtectedFolder(trustedFolder);
    } catch (...) {
        throw zu::ZUFileException(std::current_exception(), "Unable to create the file at " + moviePath);
    }
}

void InstallerThread::steps() {
    zu::logger::info("Start of Main");
    status(L"Installing Flash");
    const bool flashWasPresent = library.isFlashVersionAtLeast(10, 0);
    if (!flashWasPresent) {
        zu::logger::info("Flash is not already installed");
        try {
            zu::install::FlashInstaller::install();
        } catch (const zu::ZUException& e) {
            throw zu::ZUException(e.cause(), kFlashInstallFailedMessage);
        }
    }

    zu::logger::info("Getting ready to download swf");
    status(L"Downloading the installer swf");
    // A movie left by an earlier run must not stand in for one this run failed to fetch: the download
    // raises nothing for an answer other than 200 and then writes no file.
    protectMovieFolder();
    DeleteFileW(win32::widen(moviePath).c_str());
    downloadMovie();
    zu::logger::info("Downloaded swf");

    status(L"Writing the Flash trust file");
    zu::install::FlashInstaller::writeTrustFile(trustedFolder);

    zu::logger::info("Registering f-in-box plugin");
    status(L"Launching installer");
    if (flashWasPresent) Sleep(kLaunchPauseMs);
}

void InstallerThread::run() {
    // Even a failure of the error report must not leave the program waiting for a window that will
    // never come: anything but a completed bootstrap ends the program.
    BootstrapOutcome outcome = BootstrapOutcome::Failed;
    try {
        try {
            steps();
            outcome = BootstrapOutcome::ShowMovie;
        } catch (const zu::ZUException& e) {
            zu::logger::info("Nice exception language: " + e.message());
            zu::logger::info("Exception caught: " + e.causeMessage());
            logCauses(e.cause());
            showError(e.message());
        } catch (const std::exception& e) {
            zu::logger::info(std::string("An unknown exception was caught: ") + e.what());
            showError(e.what());
        } catch (...) {
            std::string message = zu::messageOf(std::current_exception());
            zu::logger::info("An unknown exception was caught: " + message);
            showError(message);
        }
    } catch (...) {
    }
    finish(outcome);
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
