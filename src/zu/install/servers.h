#pragma once
// Where the installers download from: scheme and host, without a trailing slash. The build settings
// VELVIN_FLASH_SERVER, VELVIN_DOTNET_SERVER and VELVIN_CONTENT_SERVER (cmake/Hosts.cmake); test builds
// (not the release) also honour environment variables of the same names so tests can point them elsewhere.
#include <string>

namespace zu::install {

// The Flash Player installer's download server.
std::string flashServer();
// Microsoft's download server, for the .NET Framework redistributable.
std::string dotNetServer();
// The maker's content server (install configuration).
std::string contentServer();

}  // namespace zu::install
