#pragma once
// Small file helpers shared by the Windows tests.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "win32/wide.h"

namespace test {

// Paths of the test programs, built beside the tests, as Windows paths (Wine maps / to Z:).
inline std::string windowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// A name in the user's temporary folder.
inline std::string tempPath(const std::string& name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return win32::narrow(dir) + name;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(win32::widen(path).c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's lines without their line feeds; empty when it does not exist.
inline std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(win32::widen(path).c_str(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace test
