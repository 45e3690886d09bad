#pragma once
// A new file in the user's temporary folder named "~t" + 6 random characters of [a-z0-9] + ".tmp",
// created exclusively (never an existing file) and opened for reading and writing. It is never deleted.
#include <string>

#include "win32/handle.h"

namespace zu::net {

struct TempFile {
    std::string path;          // as Windows reports the temporary folder, backslashes included
    win32::UniqueHandle file;  // GENERIC_READ | GENERIC_WRITE
};

// Draws a new name on a clash, at most 10 times; then raises zu::IOException
// "could not create temporary file". Randomness comes from the system's cryptographic generator.
TempFile createTempFile();

}  // namespace zu::net
