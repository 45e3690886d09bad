#pragma once
// The one form of a failed Windows call's error: what was being done, ": ", the system's text for the
// code. The exception type is the caller's, so each area keeps the kind its callers catch.
#include <windows.h>

#include <string>

#include "win32/errortext.h"
#include "zu/exception.h"

namespace win32 {

template <typename E = zu::Win32Exception>
[[noreturn]] void throwError(const std::string& what, unsigned long code) {
    throw E(what + ": " + errorText(code));
}

// Reads the code first: building the message may itself change it.
template <typename E = zu::Win32Exception>
[[noreturn]] void throwLastError(const std::string& what) {
    throwError<E>(what, GetLastError());
}

}  // namespace win32
