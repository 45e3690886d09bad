#pragma once
#include <string>

namespace win32 {

// The system's text for a Windows error code (FormatMessageW, neutral language), without the
// trailing CR LF; UTF-8.
std::string errorText(unsigned long code);

}  // namespace win32
