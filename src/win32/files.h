#pragma once
// File-system questions and writes that several areas ask in the same way.
#include <windows.h>

#include <string>
#include <string_view>

namespace win32 {

// True for anything at `path` that has attributes: a file or a folder (UTF-8 path).
bool pathExists(const std::string& path);

// Writes all of `bytes` at the handle's position, in pieces a single WriteFile accepts. False when a
// write fails or makes no progress; GetLastError then says why.
bool writeAll(HANDLE file, std::string_view bytes);

}  // namespace win32
