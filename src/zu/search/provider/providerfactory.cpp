#include "zu/search/provider/providerfactory.h"

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "zu/search/algorithm.h"
#include "zu/search/provider/msnprovider.h"

namespace zu::search {

std::string defaultProviderName(SearchSettings& settings, const std::string& app) {
    return settings.appData(app)->section("search")->text("default");
}

std::shared_ptr<Provider> ProviderFactory::createProvider(const std::string& app,
                                                          const std::string& providerName) const {
    if (providerName == "MSN") return std::make_shared<MSNProvider>(app, providerName, settings_);
    return std::make_shared<Provider>(app, providerName);
}

std::shared_ptr<Provider> ProviderFactory::getProvider(const std::string& providerName, const std::string& app,
                                                       const ParamMap& params) const {
    if (!app.empty() && providerName.empty()) {
        std::string name;
        try {
            name = defaultProviderName(settings_, app);
        } catch (const zu::Exception&) {
            // An application without a readable default gets a provider without a name; its template
            // lookup then fails and the request falls back to the default application.
            zu::logger::logFailure(zu::logger::WARN, "No default search provider is read for " + app,
                                   std::current_exception());
        }
        return createProvider(app, name);
    }
    if (app.empty() || providerName.empty()) return chooseDefault(params);
    return createProvider(app, providerName);
}

std::shared_ptr<Provider> ProviderFactory::chooseDefault(const ParamMap& params) const {
    return Algorithm(params, settings_).choose();
}

}  // namespace zu::search
