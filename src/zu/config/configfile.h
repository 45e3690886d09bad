#pragma once
// Reading whole files by UTF-8 path (wide file calls on Windows, so folders with non-ASCII names work).
#include <string>

namespace zu::config {

// The file's bytes. IOException "Failed to open <path>" when the file cannot be opened (its
// FileNotFoundException form when it is not there), "Failed to read <path>" when reading it fails.
std::string readInputFile(const std::string& path);

}  // namespace zu::config
