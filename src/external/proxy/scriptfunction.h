#pragma once
// A native function offered to the movie: it gets the call's arguments unchanged and the application
// object of its namespace, returns a script value, and raises to signal failure.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/exception.h"
#include "value/variant.h"
#include "zu/application/applicationinterfaces.h"

namespace external {

using ScriptFunction =
    std::function<Variant(const std::vector<Variant>& arguments, zu::application::IZUApplication& application)>;

// The call's argument at `index` (from 0); a call with fewer raises IllegalArgumentException
// "Missing argument N", N counted from 1 as the movie's author counts them.
inline const Variant& argument(const std::vector<Variant>& arguments, std::size_t index) {
    if (index >= arguments.size()) throw zu::IllegalArgumentException("Missing argument " + std::to_string(index + 1));
    return arguments[index];
}

}  // namespace external
