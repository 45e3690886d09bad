#pragma once
// The provider "MSN" also sends the machine's search cohort ("sc") for the request's origin. The cohort of
// the origin "ie" is decided on first use and recorded in the desktop configuration; other origins have a
// cohort only when one is already recorded there.
#include <optional>
#include <string>

#include "zu/search/provider/provider.h"

namespace zu::search {

class MSNProvider : public Provider {
public:
    MSNProvider(std::string app, std::string name, SearchSettings& settings)
        : Provider(std::move(app), std::move(name)), settings_(settings) {}

    ParamMap addParams(const std::string& text, ParamMap params) override;

    // The recorded cohort of `origin`, deciding and recording it for "ie". A cohort that cannot be recorded
    // is still the answer; the failure is logged with its cause.
    std::optional<std::string> cohort(const std::string& origin);

private:
    SearchSettings& settings_;
};

}  // namespace zu::search
