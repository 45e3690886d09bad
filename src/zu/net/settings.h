#pragma once
// Build settings the downloads need at run time: the hosts (cmake/Hosts.cmake) and the download limits
// (cmake/Downloads.cmake). Test builds (not the release) let an environment variable of the same name
// replace each, so tests can point the hosts elsewhere, shorten the waits and lower the limits.
#include <cstdint>
#include <string>
#include <vector>

namespace zu::net {

// `builtIn`, or in a test build the environment variable `variable` when it is set.
std::string buildSetting(const char* variable, const char* builtIn);

struct DownloadLimits {
    std::int64_t firstWaitMs;  // before the second attempt; it doubles for each later one
    std::int64_t deadlineMs;   // one download, every attempt and wait together
    std::int64_t maxBytes;     // the largest body taken
};
// VELVIN_DOWNLOAD_FIRST_WAIT_MS, VELVIN_DOWNLOAD_DEADLINE_S, VELVIN_DOWNLOAD_MAX_BYTES.
DownloadLimits downloadLimits();
// VELVIN_MOVIE_MAX_BYTES: the installer movie's own, smaller limit.
std::int64_t movieMaxBytes();

// The scheme and host of every configured download server (content, .NET, Flash), as written.
std::vector<std::string> configuredServers();

}  // namespace zu::net
