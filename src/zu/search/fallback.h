#pragma once
// Search requests read optional files: one that is not there is the normal case and says nothing, any
// other reason a default is taken (a file that cannot be read or parsed, an entry of the wrong kind) is
// logged at WARN with its causes.
#include <exception>
#include <string_view>

namespace zu::search {

void logFallback(std::string_view what, const std::exception_ptr& error) noexcept;

}  // namespace zu::search
