#include "installer/program.h"

#include <chrono>
#include <memory>

#include "installer/errorreport.h"
#include "installer/finboxdynamic.h"
#include "installer/finboxwindow.h"
#include "installer/installerthread.h"
#include "installer/installerwindow.h"
#include "installer/mainloop.h"
#include "installer/modulescope.h"
#include "installer/settings.h"
#include "win32/wide.h"
#include "zu/application/installerapplication.h"
#include "zu/config/app.h"
#include "zu/exception.h"
#include "zu/logger.h"
#include "zu/thread.h"

namespace installer {
namespace {

constexpr char kIconName[] = "IDI_ICON1";
constexpr char kWindowPluginName[] = "IApplicationWindow";

// Workers may be inside a call sent to this thread's windows (a movie callback) while this thread
// waits for them: keep answering sent messages, or both would wait for each other forever.
void waitForEveryThread() {
    while (!zu::Thread::waitForAll(std::chrono::milliseconds(20))) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

}  // namespace

int runMain() {
    BootstrapSettings settings = parseSettings(defaultSettings);
    InstallerWindow statusWindow(win32::widen(statusCaption(settings.title)), 300, 300, settings.width,
                                 settings.height);
    // COM, the shared objects, sockets and the control library take about as long again as the window:
    // they come once it is up, so the person sees the installer start at once. Everything that uses
    // them starts below. A failure closes the window and ends start-up.
    ModuleScope module(finboxdynamic::embeddedImage());
    const std::string base = zu::config::baseDir();
    const std::string movie = installer::moviePath(base);
    // Workers reach both through their raw references until they end: they outlive the loop and the
    // wait below, never just the loop.
    std::shared_ptr<FinboxWindow> flashWindow;
    std::unique_ptr<InstallerApplication> application;
    try {
        std::make_shared<InstallerThread>(movie, settings.movieUrl, &statusWindow, movieFolder(base))->start();
    } catch (const std::exception& e) {
        zu::logger::info(std::string("Unable to start the bootstrap thread: ") + e.what());
        statusWindow.stopProgress();
        return kExitThreadFailed;
    }
    zu::logger::info("Starting Message Loop");
    const int exitCode = messageLoop(flashWindowRequested, quitRequested, [&] {
        try {
            flashWindow =
                std::make_shared<FinboxWindow>(movie, settings.title, settings.width, settings.height, kIconName);
        } catch (...) {
            // The status window is gone by now: without a box the program would just vanish.
            showErrorBox(nullptr, zu::messageOf(std::current_exception()), std::current_exception());
            throw;
        }
        application = std::make_unique<InstallerApplication>(kApplicationName);
        application->registerPlugin(kWindowPluginName, flashWindow);
    });
    // The control window belongs to the library: it goes before the library is unloaded, and with it
    // the movie. Callbacks that come later fail quietly on their own threads.
    if (flashWindow) flashWindow->destroyWindow();
    // A download waiting to try again gives up instead of keeping the program.
    zu::Thread::requestStop();
    waitForEveryThread();
    statusWindow.stopProgress();
    return exitCode;
}

}  // namespace installer
