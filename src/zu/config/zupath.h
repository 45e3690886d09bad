#pragma once
// Path texts built by the system: forward slashes, normalised, joined with "/".
#include <initializer_list>
#include <string>
#include <string_view>

namespace zu::config {

// Backslashes become "/", "." segments and repeated slashes go, ".." removes the segment before it
// (at a root it is dropped; at the start of a relative path it stays). Case and other characters stay.
// "C:\a\.\b\..\c" -> "C:/a/c"; "./x" -> "x"; "" -> "".
std::string normalizePath(std::string_view path);

// Joins with "/"; an empty base gives a relative path ("" + "zev" -> "zev").
std::string joinPath(std::string_view base, std::string_view name);
std::string joinPath(std::string_view base, std::initializer_list<std::string_view> names);

// The script itself when a file exists at `path`, otherwise the same path with the extension "pyc".
std::string GetPythonFile(const std::string& path);

// True when a file or folder exists at the UTF-8 path.
bool pathExists(const std::string& path);

}  // namespace zu::config
