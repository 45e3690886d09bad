#include <windows.h>

#include "installer/program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything loads a DLL at run time: only System32 is searched, never the folder the download
    // landed in. (Load-time imports are system DLLs only; the others are delay-loaded.)
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    installer::Program program;
    return program.main();
}
