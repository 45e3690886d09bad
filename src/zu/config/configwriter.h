#pragma once
// The one written form of a .cfg tree ("[name]" headers without spaces, "key = value", LF after each line).
#include <string>

#include "zu/config/config.h"

namespace zu::config {

// The file text for a tree. Raises IllegalArgumentException for a key, value or section name that would
// not read back as written (a line break; blanks at the ends; a key with "=" or starting with "[" or "#";
// a section name that is empty or starts with "[" or a space or ends with "]" or a space).
std::string serialize(const Config& root);

// Replaces the file at `path` (UTF-8) with `text` through a temporary file beside it, so a failure never
// leaves a half-written file. IOException "Failed to write <path>: <reason>" when it
// cannot be written.
void writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace zu::config
