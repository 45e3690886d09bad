#pragma once
// Opening files by UTF-8 path. Paths go through std::filesystem so Windows gets the wide file APIs and
// folders with non-ASCII names work.
#include <filesystem>
#include <fstream>
#include <string>

namespace zu::config {

std::filesystem::path fromUtf8(const std::string& path);

// IOException "Failed to open <path>" when the file is missing or cannot be opened.
std::ifstream openInputFile(const std::string& path);

}  // namespace zu::config
