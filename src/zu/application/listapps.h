#pragma once
// The applications of the desktop configuration's application registry, with their latest versions.
#include <string>

#include "value/listappsvariant.h"
#include "value/variant.h"
#include "zu/config/configcaches.h"

namespace zu::application {

using external::ListAppsVariant;

// One record per entry of "appregistry", in file order, with exactly the properties "name", "version"
// (the latest version, "1000" when unknown), "upgrade" (latest newer than installed, "0" when unknown) and
// "components" (the keys of the application's sub-sections). Raises when "appregistry" is missing or
// holds an entry that is not a section; never returns a partial list.
external::Variant::AppRecords listApps(zu::config::ConfigCaches& config);

// "autoupdate" / "latestversion" of the application's data file; raises when any of it is missing.
std::string getLatestVersion(zu::config::ConfigCaches& config, const std::string& app);

}  // namespace zu::application
