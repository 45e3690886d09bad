#pragma once
// UTF-8 inside, UTF-16 only at the Windows call: the one pair of conversions.
#include <string>
#include <string_view>

namespace win32 {

// Invalid input is replaced (U+FFFD), never dropped silently into a wrong path.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace win32
