#pragma once
// Which provider serves a request: the one asked for, the application's default, or the default
// provider of the most recently installed application.
#include <memory>
#include <string>

#include "zu/search/provider/provider.h"

namespace zu::search {

// The "search" / "default" entry of the application's data file; raises when it cannot be read.
std::string defaultProviderName(SearchSettings& settings, const std::string& app);

class ProviderFactory {
public:
    explicit ProviderFactory(SearchSettings& settings) : settings_(settings) {}

    // An MSNProvider for exactly "MSN", a plain Provider otherwise.
    std::shared_ptr<Provider> createProvider(const std::string& app, const std::string& providerName) const;
    // A provider named without an application is not used: the default application's default is.
    std::shared_ptr<Provider> getProvider(const std::string& providerName, const std::string& app,
                                          const ParamMap& params) const;
    std::shared_ptr<Provider> chooseDefault(const ParamMap& params) const;

private:
    SearchSettings& settings_;
};

}  // namespace zu::search
