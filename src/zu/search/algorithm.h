#pragma once
// The default search application: the one whose "installed" stamp in the application registry is the
// greatest as plain text (so stamps must be written in one fixed-width form), with its default provider.
#include <memory>

#include "zu/search/provider/provider.h"

namespace zu::search {

class Algorithm {
public:
    Algorithm(ParamMap params, SearchSettings& settings) : params_(std::move(params)), settings_(settings) {}

    // Raises "No installed applications detected" when no application has a non-empty stamp, and the
    // lookup error for a registry entry without "installed" or a chosen application without a default.
    std::shared_ptr<Provider> choose() const;

    const ParamMap& params() const noexcept { return params_; }

private:
    ParamMap params_;
    SearchSettings& settings_;
};

}  // namespace zu::search
