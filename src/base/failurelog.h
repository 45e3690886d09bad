#pragma once
// The logging form of a failure, for code that logs an error and carries on (a fallback, a clean-up that
// did not work, a thread's end): the line "<what>: <error>" and a "Caused by: " line for every level below
// it, each rendered by zu::describe, so no caller formats an error itself.
#include <exception>
#include <string_view>

namespace zu::logger {

// `what` empty: the error's own rendering starts the first line. Never raises.
void logFailure(std::string_view level, std::string_view what, const std::exception_ptr& error) noexcept;

}  // namespace zu::logger
