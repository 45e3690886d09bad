#pragma once
// Fixture files of the networking tests: the build's files and bodies whose damage shows.
#include <cstdlib>
#include <string>

#include "support/testfiles.h"

namespace nettest {

// A file of the build folder (the tests get VELVIN_BINARY_DIR as a Linux path; Wine maps "/" to Z:).
inline std::string buildFile(const std::string& relative) {
    const char* dir = std::getenv("VELVIN_BINARY_DIR");
    std::string path = std::string(dir ? dir : ".") + "/" + relative;
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    return path;
}

// Bytes 0..255 repeated: a body where a lost, doubled or shifted chunk shows.
inline std::string patternBody(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

}  // namespace nettest
