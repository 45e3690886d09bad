#pragma once
// The program object, apart from the Windows entry point so that tests can see the pieces. It owns
// everything that runs: the session's log file and its place in the logger, the instance mutex, the
// plug-in table, the configuration caches, the event channel to the window thread, the windows, the
// control library and every thread it starts, which are all joined before the rest goes.
#include <memory>
#include <optional>

#include "installer/finboxwindow.h"
#include "installer/installerwindow.h"
#include "installer/modulescope.h"
#include "installer/programevents.h"
#include "installer/singleinstance.h"
#include "zu/application/installerapplication.h"
#include "zu/config/configcaches.h"
#include "zu/logfile.h"
#include "zu/threadgroup.h"

namespace installer {

// Exit codes. A normal close of the Flash window gives the quit message's code, 0.
inline constexpr int kExitThreadFailed = 1;     // the bootstrap thread could not be created
inline constexpr int kExitBootstrapFailed = 2;  // the bootstrap showed its error box
inline constexpr int kExitStartupFailed = 3;    // module start-up failed (library, sockets, COM)
inline constexpr int kExitAlreadyRunning = 4;   // another copy runs in this session; it was brought to the front

class Program {
public:
    // Opens the session's log file (a program without one still runs).
    Program();
    ~Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The body of the Windows entry point, on the thread that made the object: another copy running is
    // brought to the front; otherwise run. Returns the exit code.
    int main();

private:
    // Status window, the process-wide set-up, bootstrap thread, message loop, then the wait for every
    // thread the program started. Returns the exit code.
    int run();
    // Until every thread of the group has ended, answering the calls sent to this thread meanwhile.
    void waitForEveryThread();

    // Members go in reverse order: the threads are joined first, while all they use is still there;
    // the log file is closed last.
    std::optional<zu::LogFile> logFile_;
    std::optional<zu::logger::FileAttachment> logAttachment_;
    std::optional<SingleInstance> instance_;
    zu::application::PluginTable plugins_;
    // Read by script calls on the window thread and by installation workers.
    zu::config::ConfigCaches configCaches_;
    std::optional<ProgramEvents> events_;
    std::optional<InstallerWindow> statusWindow_;
    std::optional<ModuleScope> module_;
    std::shared_ptr<FinboxWindow> flashWindow_;
    std::unique_ptr<InstallerApplication> application_;
    zu::ThreadGroup threads_;
};

}  // namespace installer
