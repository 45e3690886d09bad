#include "win32/errortext.h"

#include <windows.h>

#include "win32/handle.h"
#include "win32/wide.h"

namespace win32 {

std::string errorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    UniqueLocal owner(buffer);
    if (n == 0 || !buffer) return {};
    std::wstring text(buffer, n);
    if (text.size() >= 2) text.resize(text.size() - 2);
    return narrow(text);
}

std::optional<unsigned long> errorCode(const std::exception& error) {
    if (auto* own = dynamic_cast<const zu::Win32Exception*>(&error)) return own->code();
    std::exception_ptr inner;
    if (auto* zu = dynamic_cast<const zu::ZUException*>(&error)) inner = zu->cause();
    if (auto* nested = dynamic_cast<const std::nested_exception*>(&error)) inner = nested->nested_ptr();
    if (!inner) return std::nullopt;
    try {
        std::rethrow_exception(inner);
    } catch (const std::exception& e) {
        return errorCode(e);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace win32
