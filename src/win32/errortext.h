#pragma once
// The system's words for a failed Windows call, and the one family that raises it: what was being done,
// ": ", the text, and the error code kept with it. The exception kind is the caller's, so each area keeps
// the kind its callers catch.
#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <type_traits>

#include "base/exception.h"

namespace win32 {

// The system's text for a Windows error code (FormatMessageW, neutral language), without the
// trailing CR LF; UTF-8.
std::string errorText(unsigned long code);

// Raises a failed Windows call as the caller's kind E, always with the code and the system's text:
// - a Win32Exception kind: "<what>: <text>" (the text alone when `what` is empty) with the code;
// - a ZUException kind: the message `what`, with Win32Exception(<text>, code) as its cause;
// - any other kind: "<what>: <text>", with Win32Exception(<text>, code) nested in it (errorCode reads it).
template <typename E = zu::Win32Exception>
[[noreturn]] void throwError(const std::string& what, unsigned long code) {
    const std::string text = errorText(code);
    if constexpr (std::is_base_of_v<zu::Win32Exception, E>) {
        throw E(what.empty() ? text : what + ": " + text, code);
    } else if constexpr (std::is_base_of_v<zu::ZUException, E>) {
        throw E(std::make_exception_ptr(zu::Win32Exception(text, code)), what);
    } else {
        try {
            throw zu::Win32Exception(text, code);
        } catch (...) {
            std::throw_with_nested(E(what + ": " + text));
        }
    }
}

template <typename E = zu::Win32Exception>
[[noreturn]] void throwLastError(const std::string& what) {
    throwError<E>(what, GetLastError());
}

// The Windows error code a failure carries: its own, its cause's or the one nested in it; none for a
// failure that did not come from Windows.
std::optional<unsigned long> errorCode(const std::exception& error);

}  // namespace win32
