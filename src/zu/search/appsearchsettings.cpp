#include "zu/search/appsearchsettings.h"

namespace zu::search {

std::shared_ptr<const zu::config::Config> AppSearchSettings::desktopConfig() { return caches_.desktopConfig(); }
std::shared_ptr<const zu::config::Config> AppSearchSettings::appData(const std::string& app) {
    return caches_.appData(app);
}
std::shared_ptr<const zu::config::Config> AppSearchSettings::appConfig(const std::string& app) {
    return caches_.appConfig(app);
}
std::shared_ptr<const zu::config::Config> AppSearchSettings::appUserConfig(const std::string& app) {
    return caches_.appUserConfig(app);
}
void AppSearchSettings::setDesktopConfigValue(const std::vector<std::string>& parts) {
    caches_.setDesktopConfigValue(parts);
}

}  // namespace zu::search
