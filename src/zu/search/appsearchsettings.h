#pragma once
// The search's view of the installed application's cached configuration files.
#include "zu/config/configcaches.h"
#include "zu/search/searchsettings.h"

namespace zu::search {

class AppSearchSettings : public SearchSettings {
public:
    // `caches` must outlive the object.
    explicit AppSearchSettings(zu::config::ConfigCaches& caches) : caches_(caches) {}

    std::shared_ptr<const zu::config::Config> desktopConfig() override;
    std::shared_ptr<const zu::config::Config> appData(const std::string& app) override;
    std::shared_ptr<const zu::config::Config> appConfig(const std::string& app) override;
    std::shared_ptr<const zu::config::Config> appUserConfig(const std::string& app) override;
    // Merged with what other processes saved in the meantime (zu::config::ConfigCaches::setDesktopConfigValue).
    void setDesktopConfigValue(const std::vector<std::string>& parts) override;

private:
    zu::config::ConfigCaches& caches_;
};

}  // namespace zu::search
