#pragma once
// The address to open for a search typed in the movie: the text itself when it names an Internet host,
// otherwise a provider's URL template filled from the request, the machine and the application settings.
#include <functional>
#include <memory>
#include <string>

#include "zu/search/provider/provider.h"
#include "zu/search/searchsettings.h"

namespace zu::search {

// True when a text (without spaces, with a ".") names a reachable Internet host.
using HostCheck = std::function<bool(const std::string& text)>;

class Search {
public:
    Search(SearchSettings& settings, HostCheck isInternetHost)
        : settings_(settings), isInternetHost_(std::move(isInternetHost)) {}

    // All six are texts; app and provider may be empty. Raises when no template can be found or when the
    // default application cannot be chosen; a search cohort that cannot be recorded is only logged.
    std::string genSearchUrl(const std::string& text, const std::string& from, const std::string& f,
                             const std::string& sbs, const std::string& app, const std::string& provider);

    // The common parameters, the provider's own, then the top-level text entries of the provider
    // application's configuration and user configuration files.
    void buildParams(const std::string& encodedText, ParamMap& params, Provider& provider);
    // Each space of every value becomes "+".
    static void plusSpaces(ParamMap& params);
    // Copies the section's text entries in file order; stops (raising) at the first entry that is not text.
    static void mergeParams(const zu::config::Config& section, ParamMap& params);

private:
    std::string templateOf(const Provider& provider);

    SearchSettings& settings_;
    HostCheck isInternetHost_;
};

}  // namespace zu::search
