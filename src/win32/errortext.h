#pragma once
// The system's words for a failed Windows call, and the one family that raises it: what was being done,
// ": ", the text, and the error code kept with it. The exception kind is the caller's, so each area keeps
// the kind its callers catch.
#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/exception.h"

namespace win32 {

// The system's text for a Windows error code (FormatMessageW, neutral language), without the
// trailing CR LF; UTF-8. WinHTTP's numbers take their texts from winhttp.dll's message table.
std::string errorText(unsigned long code);

// Raises a failed Windows call as the caller's kind E, always with the code and the system's text
// (`text`, or the system's own for the code):
// - a zu::Exception kind other than a ZU one: "<what>: <text>" (the text alone when `what` is empty, `what`
//   alone when there is no text) carrying the code;
// - a ZUException kind: the message `what`, with Win32Exception(<text>, code) as its cause;
// - any other kind: "<what>: <text>", with Win32Exception(<text>, code) nested in it.
// Reports render it as "<message> (error N)" (zu::describe).
template <typename E = zu::Win32Exception>
[[noreturn]] void throwError(const std::string& what, unsigned long code, const std::string& text) {
    const std::string joined = what.empty() ? text : text.empty() ? what : what + ": " + text;
    if constexpr (std::is_base_of_v<zu::ZUException, E>) {
        throw E(std::make_exception_ptr(zu::Win32Exception(text, code)), what);
    } else if constexpr (std::is_base_of_v<zu::Exception, E>) {
        throw E(joined, code);
    } else {
        try {
            throw zu::Win32Exception(text, code);
        } catch (...) {
            std::throw_with_nested(E(joined));
        }
    }
}

template <typename E = zu::Win32Exception>
[[noreturn]] void throwError(const std::string& what, unsigned long code) {
    throwError<E>(what, code, errorText(code));
}

template <typename E = zu::Win32Exception>
[[noreturn]] void throwLastError(const std::string& what) {
    throwError<E>(what, GetLastError());
}

// The failure throwError would raise, as an object: for a caller that makes it the cause of its own kind.
template <typename E = zu::Win32Exception>
std::exception_ptr errorOf(const std::string& what, unsigned long code) {
    try {
        throwError<E>(what, code);
    } catch (...) {
        return std::current_exception();
    }
}

// The Windows error code a failure carries: its own, its cause's or the one nested in it; none for a
// failure that did not come from Windows.
std::optional<unsigned long> errorCode(const std::exception& error);

// The logging form of a failed Windows call, for code that logs it and carries on: one line at `level`,
// "<what>: <text> (error N)", rendered as the raising family renders it. Never raises.
void logError(std::string_view level, const std::string& what, unsigned long code) noexcept;
void logLastError(std::string_view level, const std::string& what) noexcept;

}  // namespace win32
