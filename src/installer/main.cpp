#include <windows.h>

#include <optional>
#include <string>

#include "installer/errorreport.h"
#include "installer/program.h"
#include "installer/singleinstance.h"
#include "zu/logfile.h"
#include "zu/logger.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything loads a DLL at run time: only System32 is searched, never the folder the download
    // landed in. (Load-time imports are system DLLs only; the others are delay-loaded.)
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    std::optional<zu::LogFile> logFile;
    try {
        logFile.emplace(zu::LogFile::temporaryFolder());
    } catch (const std::exception& e) {
        zu::logger::info(std::string("No log file: ") + e.what());
    }
    installer::SingleInstance instance;
    if (!instance.first()) {
        zu::logger::info("Another copy of the installer is running");
        // A copy that has just started may not have its window yet.
        for (int i = 0; i < 20; ++i) {
            if (installer::SingleInstance::activateFirst()) {
                zu::logger::info("Brought the running installer to the front");
                return installer::kExitAlreadyRunning;
            }
            Sleep(100);
        }
        // Without a window nobody would learn why nothing happens: a hung copy, or another program
        // holding the name.
        zu::logger::info("The other copy shows no window: " + std::string(installer::kNoWindowMessage));
        installer::showErrorBox(nullptr, installer::kNoWindowMessage, nullptr);
        return installer::kExitAlreadyRunning;
    }
    try {
        return installer::runMain();
    } catch (const std::exception& e) {
        zu::logger::info(e.what());
        return installer::kExitStartupFailed;
    }
}
