#include "installer/program.h"

#include <string>

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "installer/errorreport.h"
#include "installer/finboxdynamic.h"
#include "installer/installerthread.h"
#include "installer/instanceholder.h"
#include "installer/libraryload.h"
#include "installer/mainloop.h"
#include "installer/settings.h"
#include "win32/wide.h"
#include "zu/config/app.h"

namespace installer {
namespace {

constexpr char kIconName[] = "IDI_ICON1";
constexpr char kWindowPluginName[] = "IApplicationWindow";

}  // namespace

Program::Program() {
    try {
        logAttachment_.emplace(logFile_.emplace(zu::LogFile::temporaryFolder()));
    } catch (const std::exception&) {
        zu::logger::logFailure(zu::logger::INFO, "No log file", std::current_exception());
    }
}

int Program::main() {
    instance_.emplace();
    if (!instance_->first()) {
        const InstanceHolder holder = findInstanceHolder(instance_->nameIsOurs());
        if (holder.kind == InstanceHolder::AnotherProgram) {
            // Not a copy of this program: bringing its window forward, or waiting, would help nobody.
            zu::logger::info("The installer's instance name is held by another program" +
                             (holder.image.empty() ? std::string() : " (" + holder.image + ")"));
            showErrorBox(nullptr, kHeldByAnotherMessage, nullptr);
            return kExitAlreadyRunning;
        }
        zu::logger::info("Another copy of the installer is running");
        if (holder.kind == InstanceHolder::CopyWithWindow) {
            SingleInstance::bringToFront(holder.window);
            zu::logger::info("Brought the running installer to the front");
            return kExitAlreadyRunning;
        }
        // Without a window nobody would learn why nothing happens: a hung copy.
        zu::logger::info("The other copy shows no window: " + std::string(kNoWindowMessage));
        showErrorBox(nullptr, kNoWindowMessage, nullptr);
        return kExitAlreadyRunning;
    }
    try {
        return run();
    } catch (const std::exception&) {
        // Start-up failed before any thread began: what was set up is undone first, as it always has been.
        events_.reset();
        module_.reset();
        statusWindow_.reset();
        zu::logger::logFailure(zu::logger::INFO, "", std::current_exception());
        return kExitStartupFailed;
    }
}

// Workers may be inside a call sent to this thread's windows (a movie callback) while this thread
// waits for them: keep answering sent messages, or both would wait for each other forever.
void Program::waitForEveryThread() {
    waitAnswering(threads_.idleEvent());
    threads_.join();
}

int Program::run() {
    BootstrapSettings settings = parseSettings(defaultSettings);
    InstallerWindow& statusWindow =
        statusWindow_.emplace(win32::widen(statusCaption(settings.title)), 300, 300, settings.width, settings.height);
    // COM, the shared objects, sockets and the control library come once the window is up, so the person
    // sees the installer start at once; the library is written out and loaded on a thread of its own
    // meanwhile, and the window answers while this thread waits for it. Everything that uses them starts
    // below. A failure closes the window and ends start-up.
    LibraryLoad libraryLoad;
    const finboxdynamic::Library& library = module_.emplace(libraryLoad).library();
    ProgramEvents& events = events_.emplace();
    const std::string base = zu::config::baseDir();
    const std::string movie = installer::moviePath(base);
    try {
        std::make_shared<InstallerThread>(library, events, movie, settings.movieUrl, &statusWindow, movieFolder(base))
            ->start(threads_);
    } catch (const std::exception&) {
        zu::logger::logFailure(zu::logger::INFO, "Unable to start the bootstrap thread", std::current_exception());
        statusWindow.stopProgress();
        return kExitThreadFailed;
    }
    zu::logger::info("Starting Message Loop");
    const int exitCode = messageLoop(events, [&] {
        try {
            flashWindow_ = std::make_shared<FinboxWindow>(library, movie, settings.title, settings.width,
                                                          settings.height, kIconName);
        } catch (...) {
            // The status window is gone by now: without a box the program would just vanish.
            showErrorBox(nullptr, zu::describe(std::current_exception()), std::current_exception());
            throw;
        }
        application_ = std::make_unique<InstallerApplication>(kApplicationName, plugins_, threads_, configCaches_);
        application_->registerPlugin(kWindowPluginName, flashWindow_);
    });
    // The control window belongs to the library: it goes before the library is unloaded, and with it
    // the movie. Callbacks that come later fail quietly on their own threads.
    if (flashWindow_) flashWindow_->destroyWindow();
    // A download waiting to try again gives up instead of keeping the program.
    threads_.requestStop();
    waitForEveryThread();
    statusWindow.stopProgress();
    return exitCode;
}

}  // namespace installer
