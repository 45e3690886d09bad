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

}  // namespace win32
