#include "zu/search/search.h"

#include "base/failurelog.h"
#include "base/logger.h"
#include "zu/config/substitute.h"
#include "zu/search/fallback.h"
#include "zu/search/provider/providerfactory.h"
#include "zu/search/queryencoding.h"

namespace zu::search {

namespace {

const char kDefaultDesktopId[] = "{EBE0A6CC-DCFE-45EC-B31F-1CA22E9559D0}";
const char kDefaultLcid[] = "en-us";

}  // namespace

std::string Search::genSearchUrl(const std::string& text, const std::string& from, const std::string& f,
                                 const std::string& sbs, const std::string& app, const std::string& provider) {
    if (text.find(' ') == std::string::npos && text.find('.') != std::string::npos && isInternetHost_ &&
        isInternetHost_(text))
        return "http://" + text;

    zu::logger::info(text);
    ParamMap params{{"from", from}, {"f", f}, {"sbs", sbs}};
    std::string encoded = encodeQuery(text);
    ProviderFactory factory(settings_);
    std::shared_ptr<Provider> chosen = factory.getProvider(provider, app, params);
    buildParams(encoded, params, *chosen);
    plusSpaces(params);

    std::string urlTemplate;
    try {
        urlTemplate = templateOf(*chosen);
    } catch (...) {
        // The parameters stay as built for the provider first chosen.
        zu::logger::logFailure(
            zu::logger::WARN,
            "No search address for " + chosen->app() + " " + chosen->name() + "; the default provider's is used",
            std::current_exception());
        urlTemplate = templateOf(*factory.chooseDefault(params));
    }
    if (urlTemplate.empty()) zu::logger::info("sUrl is definitely null");
    return zu::config::substitute(urlTemplate, params, true);
}

std::string Search::templateOf(const Provider& provider) {
    return settings_.appData(provider.app())->section("search")->section(provider.name())->text("url");
}

void Search::buildParams(const std::string& encodedText, ParamMap& params, Provider& provider) {
    params["q"] = encodedText;
    params["app"] = provider.app();

    // Each of these files is optional: one that is missing or unreadable leaves the defaults.
    std::string desktopId = kDefaultDesktopId;
    try {
        desktopId = settings_.desktopConfig()->optionalText("desktopid").value_or(kDefaultDesktopId);
    } catch (const zu::Exception&) {
        logFallback("The default desktop id is used", std::current_exception());
    }
    params["tbid"] = desktopId;
    params["did"] = desktopId;

    std::string lcid = kDefaultLcid;
    try {
        lcid = settings_.appUserConfig(provider.app())->optionalText("lcid").value_or(kDefaultLcid);
    } catch (const zu::Exception&) {
        logFallback("The default lcid is used for " + provider.app(), std::current_exception());
    }
    params["lcid"] = lcid;

    params = provider.addParams(encodedText, std::move(params));

    // A value that is not text ends that file's part of the merge.
    try {
        mergeParams(*settings_.appConfig(provider.app()), params);
    } catch (const zu::Exception&) {
        logFallback("The search parameters of " + provider.app() + "'s configuration stop here",
                    std::current_exception());
    }
    try {
        mergeParams(*settings_.appUserConfig(provider.app()), params);
    } catch (const zu::Exception&) {
        logFallback("The search parameters of " + provider.app() + "'s user configuration stop here",
                    std::current_exception());
    }
}

void Search::plusSpaces(ParamMap& params) {
    for (auto& [key, value] : params)
        for (char& c : value)
            if (c == ' ') c = '+';
}

void Search::mergeParams(const zu::config::Config& section, ParamMap& params) {
    for (const std::string& key : section.keys())
        params[key] = section.text(key);
}

}  // namespace zu::search
