#include <windows.h>

#include "zu/logger.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    zu::logger::info("Start of Main");
    return 0;
}
