#pragma once
// The search's view of the installed application's cached configuration files (zu.config.app).
#include "zu/search/searchsettings.h"

namespace zu::search {

class AppSearchSettings : public SearchSettings {
public:
    std::shared_ptr<const zu::config::Config> desktopConfig() override;
    std::shared_ptr<const zu::config::Config> appData(const std::string& app) override;
    std::shared_ptr<const zu::config::Config> appConfig(const std::string& app) override;
    std::shared_ptr<const zu::config::Config> appUserConfig(const std::string& app) override;
    // Merged with what other processes saved in the meantime (zu::config::setDesktopConfigValue).
    void setDesktopConfigValue(const std::vector<std::string>& parts) override;
};

}  // namespace zu::search
