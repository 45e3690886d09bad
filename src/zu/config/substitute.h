#pragma once
// Expansion of %(name)s references from a map; "%%" is a literal percent.
#include <map>
#include <string>
#include <string_view>

namespace zu::config {

using Vars = std::map<std::string, std::string>;

// Malformed references raise zu::Exception with an empty message; a name missing from vars raises
// KeyNotFoundException unless ignoreMissing, when it expands to nothing.
std::string substitute(std::string_view text, const Vars& vars, bool ignoreMissing);

}  // namespace zu::config
