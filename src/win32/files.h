#pragma once
// File-system questions and writes that several areas ask in the same way.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// True for anything at `path` that has attributes: a file or a folder (UTF-8 path).
bool pathExists(const std::string& path);

// Writes all of `bytes` at the handle's position, in pieces a single WriteFile accepts. False when a
// write fails or makes no progress; GetLastError then says why.
bool writeAll(HANDLE file, std::string_view bytes);

// Creates the folder and every missing folder above it (UTF-8 path); a folder already there is fine.
// Raises zu::IOException "Cannot create <folder>: <reason>" for the first one that cannot be made.
void createFolders(const std::string& path);

// Appends the path of every file below `folder`, in subfolders too, to `files`. False when a folder
// cannot be listed; GetLastError then says why.
bool listFilesBelow(const std::wstring& folder, std::vector<std::wstring>& files);

}  // namespace win32
