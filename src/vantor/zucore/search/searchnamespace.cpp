#include "vantor/zucore/search/searchnamespace.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "vantor/zucore/search/zusearch.h"
#include "zu/application/applicationinfo.h"
#include "zu/search/appsearchsettings.h"
#include "zu/search/internethost.h"
#include "zu/search/search.h"

namespace vantor::zucore::search {

namespace {

using external::Variant;

const std::string& textArgument(const std::vector<Variant>& arguments, size_t index) {
    return external::argument(arguments, index).asText();
}

// Numbers from the movie are real; native callers may hand in the other number kinds.
long double numberArgument(const std::vector<Variant>& arguments, size_t index) {
    const Variant& value = external::argument(arguments, index);
    switch (value.kind()) {
        case Variant::Kind::Float: return value.asFloat();
        case Variant::Kind::Double: return value.asDouble();
        case Variant::Kind::Int: return value.asInt();
        default: return value.asReal();
    }
}

}  // namespace

SearchNamespace::SearchNamespace(zu::application::IZUApplication& application)
    : NamespaceResolver(application, "search") {
    addFunction("GenSearchUrl", &GenSearchUrl);
    addFunction("GetSearchTextForApp", &GetSearchTextForApp);
    addFunction("GetSearchBrandForApp", &GetSearchBrandForApp);
    addFunction("IsSearchProtectionEnabled", &IsSearchProtectionEnabled);
    addFunction("EnableSearchProtection", &EnableSearchProtection);
    addFunction("DisableSearchProtection", &DisableSearchProtection);
}

int32_t sbsValue(long double number) noexcept {
    constexpr int32_t outOfRange = std::numeric_limits<int32_t>::min();
    if (!std::isfinite(number)) return outOfRange;
    // Out of range once cut towards zero: at or beyond the next whole number past each end. The cast cuts.
    if (number <= std::numeric_limits<int32_t>::min() - 1.0L || number >= std::numeric_limits<int32_t>::max() + 1.0L)
        return outOfRange;
    return static_cast<int32_t>(number);
}

Variant GenSearchUrl(const std::vector<Variant>& arguments, zu::application::IZUApplication& application) {
    zu::logger::info("GenSearchUrl");
    const std::string& text = textArgument(arguments, 0);
    const std::string& from = textArgument(arguments, 1);
    const std::string& f = textArgument(arguments, 2);
    const std::string& app = textArgument(arguments, 4);
    const std::string& provider = textArgument(arguments, 5);
    std::string sbs = std::to_string(sbsValue(numberArgument(arguments, 3)));
    zu::search::AppSearchSettings settings(application.configCaches());
    zu::search::Search search(settings, &zu::search::isInternetHost);
    return Variant(search.genSearchUrl(text, from, f, sbs, app, provider));
}

Variant GetSearchTextForApp(const std::vector<Variant>& arguments, zu::application::IZUApplication&) {
    zu::logger::info("GetSearchTextForApp");
    return Variant(getSearchTextForApp(textArgument(arguments, 0)));
}

Variant GetSearchBrandForApp(const std::vector<Variant>& arguments, zu::application::IZUApplication&) {
    zu::logger::info("GetSearchBrandForApp");
    return Variant(getSearchBrandForApp(textArgument(arguments, 0)));
}

Variant IsSearchProtectionEnabled(const std::vector<Variant>&, zu::application::IZUApplication&) {
    try {
        return Variant(zu::application::ApplicationInfo().getDefaultSearch());
    } catch (...) {
        zu::logger::logFailure(zu::logger::WARN, "IsSearchProtectionEnabled", std::current_exception());
        return Variant(false);
    }
}

Variant EnableSearchProtection(const std::vector<Variant>&, zu::application::IZUApplication&) {
    try {
        zu::application::ApplicationInfo().setDefaultSearch(true);
    } catch (...) {
        zu::logger::logFailure(zu::logger::WARN, "EnableSearchProtection", std::current_exception());
    }
    return Variant::nothing();
}

Variant DisableSearchProtection(const std::vector<Variant>&, zu::application::IZUApplication&) {
    try {
        zu::application::ApplicationInfo().setDefaultSearch(false);
    } catch (...) {
        zu::logger::logFailure(zu::logger::WARN, "DisableSearchProtection", std::current_exception());
    }
    return Variant::nothing();
}

}  // namespace vantor::zucore::search
