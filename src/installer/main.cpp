#include <windows.h>

#include "installer/program.h"
#include "zu/logger.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything loads a DLL: only System32 is searched, never the folder the download landed in.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    int exitCode;
    try {
        installer::ModuleScope module;
        exitCode = installer::runMain();
    } catch (const std::exception& e) {
        zu::logger::info(e.what());
        return installer::kExitStartupFailed;
    }
    return exitCode;
}
