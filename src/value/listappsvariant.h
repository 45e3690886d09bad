#pragma once
// One application record of the installed-application list: named script values, sent to the movie
// as an object with one property per entry.
#include <map>
#include <string>
#include <utility>

#include "value/variant.h"

namespace external {

class ListAppsVariant {
public:
    using Properties = std::map<std::string, Variant>;

    explicit ListAppsVariant(Properties properties) : properties_(std::move(properties)) {}
    virtual ~ListAppsVariant() = default;

    virtual const Properties& properties() const noexcept { return properties_; }

private:
    Properties properties_;
};

}  // namespace external
