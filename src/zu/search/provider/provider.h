#pragma once
// A search provider: a named section below "search" in the data file of the application `app`.
#include <memory>
#include <string>

#include "zu/search/searchsettings.h"

namespace zu::search {

class Provider {
public:
    Provider(std::string app, std::string name) : app_(std::move(app)), name_(std::move(name)) {}
    virtual ~Provider() = default;

    virtual const std::string& app() const noexcept { return app_; }
    virtual const std::string& name() const noexcept { return name_; }
    // Adds what this provider sends besides the common parameters: "csp", its own name.
    virtual ParamMap addParams(const std::string& text, ParamMap params);

private:
    std::string app_;
    std::string name_;
};

}  // namespace zu::search
