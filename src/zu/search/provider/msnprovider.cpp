#include "zu/search/provider/msnprovider.h"

#include <memory>
#include <vector>

namespace zu::search {

namespace {

using zu::config::Config;
using zu::config::ConfigText;

std::optional<std::string> recordedCohort(SearchSettings& settings, const std::string& origin) {
    try {
        auto node = settings.desktopConfig()->section("search")->section("MSN")->section("searchcohort")->lookup(origin);
        if (auto text = std::dynamic_pointer_cast<ConfigText>(node)) return text->value();
    } catch (...) {
        // Not recorded (yet).
    }
    return std::nullopt;
}

std::string initialProvider(SearchSettings& settings) {
    try {
        return settings.desktopConfig()->section("search")->text("initialprovider");
    } catch (...) {
        return std::string();
    }
}

}  // namespace

std::optional<std::string> MSNProvider::cohort(const std::string& origin) {
    if (auto known = recordedCohort(settings_, origin)) return known;
    if (origin != "ie") return std::nullopt;
    std::string decided = initialProvider(settings_) == "MSN" ? "1" : "2";
    std::shared_ptr<Config> desktop = settings_.desktopConfig();
    zu::config::setByPath(*desktop, {"search", "MSN", "searchcohort", "ie", decided});
    // A failed save leaves the cohort in the cached tree, so later requests use it without saving again.
    desktop->save();
    return decided;
}

ParamMap MSNProvider::addParams(const std::string& text, ParamMap params) {
    auto from = params.find("from");
    if (auto sc = cohort(from == params.end() ? std::string() : from->second)) params["sc"] = *sc;
    return Provider::addParams(text, std::move(params));
}

}  // namespace zu::search
