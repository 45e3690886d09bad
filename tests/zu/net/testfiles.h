#pragma once
// File helpers for the networking tests: a private temporary folder and the build's fixture files.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "win32/wide.h"

namespace nettest {

// A fresh folder below the temporary folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        static int counter = 0;
        path_ = win32::narrow(base) + "velvin-net-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++counter);
        for (char& c : path_)
            if (c == '\\') c = '/';
        std::filesystem::remove_all(win32::widen(path_));
        std::filesystem::create_directories(win32::widen(path_));
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(win32::widen(path_), ignored);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline bool exists(const std::string& path) {
    return GetFileAttributesW(win32::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(std::filesystem::path(win32::widen(path)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(std::filesystem::path(win32::widen(path)), std::ios::binary | std::ios::trunc);
    out << content;
}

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
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

}  // namespace nettest
