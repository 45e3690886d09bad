#pragma once
// Where the installers download from: scheme and host, without a trailing slash. Build settings with
// production defaults; test builds (not the release) also honour the environment variables
// VELVIN_FLASH_SERVER, VELVIN_DOTNET_SERVER and VELVIN_CONTENT_SERVER so tests can point them at loopback.
#include <string>

namespace zu::install {

// The Flash Player installer's download server.
std::string flashServer();
// Microsoft's download server, for the .NET Framework redistributable.
std::string dotNetServer();
// The maker's content server (install configuration).
std::string contentServer();

}  // namespace zu::install
