#pragma once
// A native function offered to the movie: it gets the call's arguments unchanged and the application
// object of its namespace, returns a script value, and raises to signal failure.
#include <functional>
#include <vector>

#include "external/variant.h"
#include "zu/application/applicationinterfaces.h"

namespace external {

using ScriptFunction =
    std::function<Variant(const std::vector<Variant>& arguments, zu::application::IZUApplication& application)>;

}  // namespace external
