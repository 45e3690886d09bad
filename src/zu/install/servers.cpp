#include "zu/install/servers.h"

#include <windows.h>

#include "velvin/hosts.h"
#include "win32/wide.h"

namespace zu::install {
namespace {

std::string setting(const char* variable, const char* builtIn) {
    if constexpr (velvin::hosts::kFromEnvironment) {
        // The process environment itself (the C runtime's copy misses later changes).
        wchar_t value[2048];
        DWORD n = GetEnvironmentVariableW(win32::widen(variable).c_str(), value, 2048);
        if (n > 0 && n < 2048) return win32::narrow(std::wstring_view(value, n));
    }
    return builtIn;
}

}  // namespace

std::string flashServer() { return setting("VELVIN_FLASH_SERVER", velvin::hosts::kFlashServer); }
std::string dotNetServer() { return setting("VELVIN_DOTNET_SERVER", velvin::hosts::kDotNetServer); }
std::string contentServer() { return setting("VELVIN_CONTENT_SERVER", velvin::hosts::kContentServer); }

}  // namespace zu::install
