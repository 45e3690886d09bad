#pragma once
// Paths of the test programs, built beside the tests, as Windows paths (Wine maps / to Z:).
#include <string>

namespace test {

inline std::string windowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace test
