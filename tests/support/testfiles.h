#pragma once
// File helpers shared by the tests: a private temporary folder, whole-file reads and writes with UTF-8
// paths, and (Windows) the paths of the build's programs. Also used by the native builds.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "win32/wide.h"
#else
#include <unistd.h>
#endif

namespace test {

// A UTF-8 path as this process opens it (UTF-16 under Windows), and back (with "/" separators).
inline std::filesystem::path u8path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string u8string(const std::filesystem::path& path) {
    auto s = path.generic_u8string();
    return std::string(s.begin(), s.end());
}

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::string readFile(const std::string& utf8Path) { return readFile(u8path(utf8Path)); }

// Replaces the file's content (the folder must exist).
inline void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}
inline void writeFile(const std::string& utf8Path, const std::string& content) { writeFile(u8path(utf8Path), content); }

// The file's lines without their line feeds; empty when it does not exist.
inline std::vector<std::string> fileLines(const std::string& utf8Path) {
    std::ifstream in(u8path(utf8Path), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A folder label with characters outside ASCII, for tests that UTF-8 paths survive the trip to the system.
inline const std::string kNonAsciiLabel = "zu config \xC3\x9Cn\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9 \xE2\x9C\x93";

// A fresh folder below the temporary folder, removed with everything in it at the end of the test. Its
// name is `label`, the process id and a count, so parallel tests and processes never share one.
class TempFolder {
public:
    explicit TempFolder(const std::string& label = "velvin-test") {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                u8path(label + "-" + std::to_string(processId()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // UTF-8 path of a name in the folder.
    std::string file(const std::string& name) const { return u8string(path_ / u8path(name)); }
    std::string operator/(const std::string& name) const { return file(name); }
    // The UTF-8 names of what the folder holds.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            out.push_back(u8string(entry.path().filename()));
        return out;
    }

private:
    static unsigned long processId() {
#ifdef _WIN32
        return GetCurrentProcessId();
#else
        return static_cast<unsigned long>(::getpid());
#endif
    }

    std::filesystem::path path_;
};

// Paths of the test programs, built beside the tests, as Windows paths (Wine maps / to Z:).
inline std::string windowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

#ifdef _WIN32
// A name in the user's temporary folder.
inline std::string tempPath(const std::string& name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return win32::narrow(dir) + name;
}
#endif

}  // namespace test
