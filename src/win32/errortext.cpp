#include "win32/errortext.h"

#include <windows.h>

#include "base/logger.h"
#include "win32/handle.h"
#include "win32/wide.h"

namespace win32 {

namespace {

// winhttp.h's range; its texts are in winhttp.dll, not in the system's table.
constexpr unsigned long kWinHttpFirst = 12000;
constexpr unsigned long kWinHttpLast = 12999;

}  // namespace

std::string errorText(unsigned long code) {
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE module = nullptr;
    // Only a winhttp.dll already loaded is asked: the text of a number never loads a library.
    if (code >= kWinHttpFirst && code <= kWinHttpLast) {
        module = GetModuleHandleW(L"winhttp.dll");
        if (module) flags = (flags & ~FORMAT_MESSAGE_FROM_SYSTEM) | FORMAT_MESSAGE_FROM_HMODULE;
    }
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(flags, module, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    UniqueLocal owner(buffer);
    if (n == 0 || !buffer) return {};
    std::wstring text(buffer, n);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return narrow(text);
}

std::optional<unsigned long> errorCode(const std::exception& error) {
    if (unsigned long code = zu::errorCodeOf(error)) return code;
    return std::nullopt;
}

void logError(std::string_view level, const std::string& what, unsigned long code) noexcept {
    try {
        const std::string text = errorText(code);
        const std::string joined = what.empty() ? text : text.empty() ? what : what + ": " + text;
        zu::logger::write(level, zu::describe(zu::Win32Exception(joined, code)));
    } catch (...) {
        // Out of memory for the line: the failure goes unlogged, the caller goes on.
    }
}

void logLastError(std::string_view level, const std::string& what) noexcept { logError(level, what, GetLastError()); }

}  // namespace win32
