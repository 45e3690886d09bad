#pragma once
// Application and component names come from the movie and become folder names (and the installer's
// arguments). A name must stay one folder below its parent: nothing in it may climb out or start over.
#include <string>
#include <string_view>

namespace zu::config {

// False for the empty text, "." and "..", and for a name holding "/", "\", ":" (a drive or a stream)
// or a control character (NUL included). Dots, dashes, spaces and non-ASCII letters are fine.
bool isPlainName(std::string_view name);

// Raises IllegalArgumentException "Not a plain name: <name>" (control characters shown as "?")
// when isPlainName is false.
void requirePlainName(std::string_view name);

}  // namespace zu::config
