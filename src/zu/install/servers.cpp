#include "zu/install/servers.h"

#include <cstdlib>

#ifndef VELVIN_DOTNET_SERVER
#define VELVIN_DOTNET_SERVER "http://download.microsoft.com"
#endif
#ifndef VELVIN_CONTENT_SERVER
#define VELVIN_CONTENT_SERVER "http://content.velvin.com"
#endif

namespace zu::install {
namespace {

std::string setting(const char* variable, const char* builtIn) {
#ifndef VELVIN_RELEASE_BUILD
    if (const char* value = std::getenv(variable); value && *value) return value;
#else
    (void)variable;
#endif
    return builtIn;
}

}  // namespace

std::string dotNetServer() { return setting("VELVIN_DOTNET_SERVER", VELVIN_DOTNET_SERVER); }
std::string contentServer() { return setting("VELVIN_CONTENT_SERVER", VELVIN_CONTENT_SERVER); }

}  // namespace zu::install
