#include "installer/program.h"

#include <objbase.h>
#include <winsock2.h>

#include <mutex>

#include "installer/finboxdynamic.h"
#include "installer/finboxwindow.h"
#include "installer/installerthread.h"
#include "installer/installerwindow.h"
#include "win32/registrykey.h"
#include "win32/wide.h"
#include "zu/application/installerapplication.h"
#include "zu/config/app.h"
#include "zu/config/configparser.h"
#include "zu/exception.h"
#include "zu/logger.h"
#include "zu/thread.h"

namespace installer {
namespace {

constexpr char kIconName[] = "IDI_ICON1";
constexpr char kWindowPluginName[] = "IApplicationWindow";

// COM is initialised once for the main thread; the lock keeps a second initialisation out.
std::mutex comMutex;
bool comActive = false;

bool initializeCom() {
    std::lock_guard lock(comMutex);
    if (comActive) return false;
    comActive = SUCCEEDED(CoInitialize(nullptr));
    return comActive;
}

void uninitializeCom() {
    std::lock_guard lock(comMutex);
    if (!comActive) return;
    CoUninitialize();
    comActive = false;
}

}  // namespace

ModuleScope::ModuleScope() {
    comInitialized = initializeCom();
    win32::RegistryKey::CurrentUser();
    win32::RegistryKey::LocalMachine();
    zu::config::ConfigParser::shared();
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        if (comInitialized) uninitializeCom();
        throw zu::Exception("Unable to initialize socket library");
    }
    socketsStarted = true;
    try {
        finboxdynamic::load(finboxdynamic::embeddedImage());
    } catch (...) {
        WSACleanup();
        if (comInitialized) uninitializeCom();
        throw;
    }
}

ModuleScope::~ModuleScope() {
    finboxdynamic::unload();
    if (socketsStarted) WSACleanup();
    if (comInitialized) uninitializeCom();
}

int messageLoop(const BootstrapSettings& settings, const std::string& moviePath, InstallerWindow* statusWindow) {
    std::shared_ptr<FinboxWindow> flashWindow;
    std::unique_ptr<InstallerApplication> application;
    int exitCode = 0;
    MSG msg{};
    while (true) {
        if (msg.message == WM_QUIT) {
            exitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            WaitMessage();
        }
        // The progress animation posts to the status window all the time, so the loop can wake after the
        // bootstrap has set a flag but before it has closed that window; act only once it is gone.
        HWND status = statusWindow ? statusWindow->getHandle() : nullptr;
        const bool statusOpen = status && IsWindow(status);
        if (!statusOpen && flashWindowRequested.exchange(false)) {
            try {
                flashWindow = std::make_shared<FinboxWindow>(moviePath, settings.title, settings.width,
                                                             settings.height, kIconName);
            } catch (const std::exception& e) {
                zu::logger::info(std::string("Unable to open the Flash window: ") + e.what());
                exitCode = kExitBootstrapFailed;
                break;
            }
            application = std::make_unique<InstallerApplication>(kApplicationName);
            application->registerPlugin(kWindowPluginName, flashWindow);
        } else if (!statusOpen && quitRequested) {
            // The bootstrap has closed the window already; a second close of a destroyed window would
            // change nothing.
            if (statusOpen) {
                MSG close{status, WM_CLOSE, 0, 0, 0, {}};
                TranslateMessage(&close);
                DispatchMessageA(&close);
            }
            exitCode = kExitBootstrapFailed;
            break;
        }
    }
    // The control window belongs to the library; it goes before the library is unloaded, and with it
    // any movie still playing. Calls into a destroyed window return at once.
    if (flashWindow) flashWindow->destroyWindow();
    return exitCode;
}

int runMain() {
    BootstrapSettings settings = parseSettings(defaultSettings);
    InstallerWindow statusWindow(win32::widen(statusCaption(settings.title)), 300, 300, settings.width,
                                 settings.height);
    const std::string base = zu::config::baseDir();
    const std::string movie = installer::moviePath(base);
    try {
        std::make_shared<InstallerThread>(movie, settings.movieUrl, &statusWindow, movieFolder(base))->start();
    } catch (const std::exception& e) {
        statusWindow.stopProgress();
        return kExitThreadFailed;
    }
    zu::logger::info("Starting Message Loop");
    int exitCode = messageLoop(settings, movie, &statusWindow);
    // Every thread the program started ends by itself; shared state goes only after the last one.
    // A worker may be inside a call sent to this thread's windows (a movie callback): keep answering
    // sent messages while waiting, or that worker and this thread would wait for each other forever.
    while (!zu::Thread::waitForAll(std::chrono::milliseconds(20))) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    statusWindow.stopProgress();
    return exitCode;
}

}  // namespace installer
