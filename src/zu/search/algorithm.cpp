#include "zu/search/algorithm.h"

#include "base/exception.h"
#include "zu/search/provider/providerfactory.h"

namespace zu::search {

std::shared_ptr<Provider> Algorithm::choose() const {
    std::string bestApp;
    std::string bestStamp;
    auto registry = settings_.desktopConfig()->section("appregistry");
    for (const std::string& app : registry->keys()) {
        const std::string& stamp = registry->section(app)->text("installed");
        // std::string orders by unsigned byte with a shorter prefix first; ties keep the earlier entry.
        if (bestStamp < stamp) {
            bestApp = app;
            bestStamp = stamp;
        }
    }
    if (bestApp.empty()) throw zu::Exception("No installed applications detected");
    return ProviderFactory(settings_).createProvider(bestApp, defaultProviderName(settings_, bestApp));
}

}  // namespace zu::search
