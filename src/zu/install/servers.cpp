/*
 * Each function passes a setting name and its compiled-in default to net::buildSetting and returns
 * the answer, keeping no state here.
 */
#include "zu/install/servers.h"

#include "velvin/hosts.h"
#include "zu/net/settings.h"

namespace zu::install {

std::string flashServer() { return net::buildSetting("VELVIN_FLASH_SERVER", velvin::hosts::kFlashServer); }
std::string dotNetServer() { return net::buildSetting("VELVIN_DOTNET_SERVER", velvin::hosts::kDotNetServer); }
std::string contentServer() { return net::buildSetting("VELVIN_CONTENT_SERVER", velvin::hosts::kContentServer); }

}  // namespace zu::install
