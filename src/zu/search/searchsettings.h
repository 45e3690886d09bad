#pragma once
// Where a search request reads its configuration: the desktop configuration and the three files of one
// application (the cached trees in the program). Each raises when its file cannot be read.
#include <memory>
#include <string>

#include "zu/config/config.h"
#include "zu/config/substitute.h"

namespace zu::search {

// The parameter map that fills a provider's URL template.
using ParamMap = zu::config::Vars;

class SearchSettings {
public:
    virtual ~SearchSettings() = default;
    virtual std::shared_ptr<zu::config::Config> desktopConfig() = 0;
    virtual std::shared_ptr<zu::config::Config> appData(const std::string& app) = 0;
    virtual std::shared_ptr<zu::config::Config> appConfig(const std::string& app) = 0;
    virtual std::shared_ptr<zu::config::Config> appUserConfig(const std::string& app) = 0;
};

}  // namespace zu::search
