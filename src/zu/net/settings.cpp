/*
 * Supplies hosts and limits from built-in constants, or from the environment when kFromEnvironment
 * is set. Nothing is cached, so each call reads the variables again; numeric ones pass from
 * buildSetting through parseCount.
 */
#include "zu/net/settings.h"

#include <windows.h>

#include "velvin/downloads.h"
#include "velvin/hosts.h"
#include "win32/wide.h"
#include "zu/net/retryrules.h"

namespace zu::net {
namespace {

std::int64_t countSetting(const char* variable, std::int64_t builtIn) {
    if constexpr (velvin::hosts::kFromEnvironment) {
        std::string text = buildSetting(variable, "");
        // Zero or unreadable text falls back to the built-in value.
        if (auto value = parseCount(text); value && *value > 0) return *value;
    }
    return builtIn;
}

}  // namespace

std::string buildSetting(const char* variable, const char* builtIn) {
    if constexpr (velvin::hosts::kFromEnvironment) {
        // The process environment itself (the C runtime's copy misses later changes).
        wchar_t value[2048];
        DWORD n = GetEnvironmentVariableW(win32::widen(variable).c_str(), value, 2048);
        // Zero covers an unset or empty variable. For a value too long for the buffer the call
        // returns the size needed, so that is refused too, not cut short.
        if (n > 0 && n < 2048) return win32::narrow(std::wstring_view(value, n));
    }
    return builtIn;
}

// The deadline is configured in seconds and converted to milliseconds here.
DownloadLimits downloadLimits() {
    return {countSetting("VELVIN_DOWNLOAD_FIRST_WAIT_MS", velvin::downloads::kFirstWaitMs),
            countSetting("VELVIN_DOWNLOAD_DEADLINE_S", velvin::downloads::kDeadlineSeconds) * 1000,
            countSetting("VELVIN_DOWNLOAD_MAX_BYTES", velvin::downloads::kMaxBytes)};
}

std::int64_t movieMaxBytes() { return countSetting("VELVIN_MOVIE_MAX_BYTES", velvin::downloads::kMovieMaxBytes); }

std::vector<std::string> configuredServers() {
    return {buildSetting("VELVIN_CONTENT_SERVER", velvin::hosts::kContentServer),
            buildSetting("VELVIN_DOTNET_SERVER", velvin::hosts::kDotNetServer),
            buildSetting("VELVIN_FLASH_SERVER", velvin::hosts::kFlashServer)};
}

}  // namespace zu::net
