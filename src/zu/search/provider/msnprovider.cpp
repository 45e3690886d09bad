#include "zu/search/provider/msnprovider.h"

#include <exception>
#include <memory>
#include <vector>

#include "base/exception.h"
#include "base/logger.h"
#include "zu/search/fallback.h"

namespace zu::search {

namespace {

using zu::config::Config;
using zu::config::ConfigText;

std::optional<std::string> recordedCohort(SearchSettings& settings, const std::string& origin) {
    // Not recorded (yet), also when the file cannot be read or holds something else on the way.
    try {
        std::shared_ptr<const Config> at = settings.desktopConfig();
        for (const char* name : {"search", "MSN", "searchcohort"})
            if (!(at = at->optionalSection(name))) return std::nullopt;
        if (auto text = std::dynamic_pointer_cast<ConfigText>(at->find(origin))) return text->value();
    } catch (const zu::Exception&) {
        logFallback("No search cohort is read for " + origin, std::current_exception());
    }
    return std::nullopt;
}

std::string initialProvider(SearchSettings& settings) {
    try {
        auto search = settings.desktopConfig()->optionalSection("search");
        return search ? search->optionalText("initialprovider").value_or("") : std::string();
    } catch (const zu::Exception&) {
        logFallback("No initial search provider is read", std::current_exception());
        return std::string();
    }
}

}  // namespace

std::optional<std::string> MSNProvider::cohort(const std::string& origin) {
    if (auto known = recordedCohort(settings_, origin)) return known;
    if (origin != "ie") return std::nullopt;
    std::string decided = initialProvider(settings_) == "MSN" ? "1" : "2";
    try {
        settings_.setDesktopConfigValue({"search", "MSN", "searchcohort", "ie", decided});
    } catch (const std::exception& e) {
        // The user's search does not depend on the record (a full disk, a file held by another program):
        // the address goes out with the cohort just decided. A cohort that reached the cached tree is used
        // by later requests without recording it again.
        zu::logger::log(zu::logger::WARN, "Could not record the search cohort: " + zu::messageWithCause(e));
    }
    return decided;
}

ParamMap MSNProvider::addParams(const std::string& text, ParamMap params) {
    auto from = params.find("from");
    if (auto sc = cohort(from == params.end() ? std::string() : from->second)) params["sc"] = *sc;
    return Provider::addParams(text, std::move(params));
}

}  // namespace zu::search
