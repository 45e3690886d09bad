/*
 * Backs the SearchSettings interface with the program's own configuration: each call goes straight
 * to the zu::config function of the same name, and the class keeps no state. Errors from those
 * functions pass through to the search code.
 */
#include "zu/search/appsearchsettings.h"

#include "zu/config/app.h"

namespace zu::search {

std::shared_ptr<const zu::config::Config> AppSearchSettings::desktopConfig() { return zu::config::desktopConfig(); }
std::shared_ptr<const zu::config::Config> AppSearchSettings::appData(const std::string& app) {
    return zu::config::appData(app);
}
std::shared_ptr<const zu::config::Config> AppSearchSettings::appConfig(const std::string& app) {
    return zu::config::appConfig(app);
}
std::shared_ptr<const zu::config::Config> AppSearchSettings::appUserConfig(const std::string& app) {
    return zu::config::appUserConfig(app);
}
void AppSearchSettings::setDesktopConfigValue(const std::vector<std::string>& parts) {
    zu::config::setDesktopConfigValue(parts);
}

}  // namespace zu::search
