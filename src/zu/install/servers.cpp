#include "zu/install/servers.h"

#include <windows.h>

#include "win32/wide.h"

#ifndef VELVIN_FLASH_INSTALLER_HOST
#define VELVIN_FLASH_INSTALLER_HOST "https://fpdownload.macromedia.com"
#endif
#ifndef VELVIN_DOTNET_SERVER
#define VELVIN_DOTNET_SERVER "https://download.microsoft.com"
#endif
#ifndef VELVIN_CONTENT_SERVER
#define VELVIN_CONTENT_SERVER "https://content.velvindesktop.com"
#endif

namespace zu::install {
namespace {

std::string setting(const char* variable, const char* builtIn) {
#ifndef VELVIN_RELEASE_BUILD
    // The process environment itself (the C runtime's copy misses later changes).
    wchar_t value[2048];
    DWORD n = GetEnvironmentVariableW(win32::widen(variable).c_str(), value, 2048);
    if (n > 0 && n < 2048) return win32::narrow(std::wstring_view(value, n));
#else
    (void)variable;
#endif
    return builtIn;
}

}  // namespace

std::string flashServer() { return setting("VELVIN_FLASH_SERVER", VELVIN_FLASH_INSTALLER_HOST); }
std::string dotNetServer() { return setting("VELVIN_DOTNET_SERVER", VELVIN_DOTNET_SERVER); }
std::string contentServer() { return setting("VELVIN_CONTENT_SERVER", VELVIN_CONTENT_SERVER); }

}  // namespace zu::install
