#pragma once
// Where a search request reads its configuration: the desktop configuration and the three files of one
// application (the cached trees in the program). Each raises when its file cannot be read.
#include <memory>
#include <string>
#include <vector>

#include "zu/config/config.h"
#include "zu/config/substitute.h"

namespace zu::search {

// The parameter map that fills a provider's URL template.
using ParamMap = zu::config::Vars;

class SearchSettings {
public:
    virtual ~SearchSettings() = default;
    virtual std::shared_ptr<const zu::config::Config> desktopConfig() = 0;
    virtual std::shared_ptr<const zu::config::Config> appData(const std::string& app) = 0;
    virtual std::shared_ptr<const zu::config::Config> appConfig(const std::string& app) = 0;
    virtual std::shared_ptr<const zu::config::Config> appUserConfig(const std::string& app) = 0;
    // Sets a value in the desktop configuration (setByPath parts: sections, key, value), in the tree that
    // desktopConfig answers and in its file. Raises when either cannot take it; a change that reached the
    // tree stays there.
    virtual void setDesktopConfigValue(const std::vector<std::string>& parts) = 0;
};

}  // namespace zu::search
