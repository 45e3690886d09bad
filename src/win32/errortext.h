#pragma once
// The system's words for a failed Windows call, and the one message form built from them: what was being
// done, ": ", the text. The exception type is the caller's, so each area keeps the kind its callers catch.
#include <windows.h>

#include <string>

#include "zu/exception.h"

namespace win32 {

// The system's text for a Windows error code (FormatMessageW, neutral language), without the
// trailing CR LF; UTF-8.
std::string errorText(unsigned long code);

template <typename E = zu::Win32Exception>
[[noreturn]] void throwError(const std::string& what, unsigned long code) {
    throw E(what + ": " + errorText(code));
}

template <typename E = zu::Win32Exception>
[[noreturn]] void throwLastError(const std::string& what) {
    throwError<E>(what, GetLastError());
}

}  // namespace win32
