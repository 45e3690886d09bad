/*
 * Gives a test its own directory for as long as a TempFolder lives, with helpers that write and
 * read whole files byte for byte. Callers pass paths as UTF-8 strings, which go through fromUtf8
 * before they reach the file system.
 */
#pragma once
// A fresh folder with a non-ASCII name below the temporary folder, removed with everything in it.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "zu/config/configfile.h"

namespace test {

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        // The letters c and d are written as \x63 and \x64 because a hex escape takes in every hex
        // digit that follows it. The random number keeps parallel runs apart.
        std::string name = "zu config \xC3\x9Cn\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9 \xE2\x9C\x93 " + std::to_string(random());
        std::filesystem::path base = std::filesystem::temp_directory_path();
        path_ = base / zu::config::fromUtf8(name);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // With an error code, a failed removal is ignored. The throwing form could let an
        // exception leave the destructor, which ends the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would hold the same path, and whichever object died first would delete the folder
    // under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // UTF-8 path of a file in the folder.
    std::string file(const std::string& name) const {
        auto p = (path_ / zu::config::fromUtf8(name)).u8string();
        return std::string(p.begin(), p.end());
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // The iteration order is unspecified and subfolders are not entered, so callers should not
        // rely on the order of the names.
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            auto n = entry.path().filename().u8string();
            out.emplace_back(n.begin(), n.end());
        }
        return out;
    }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string& utf8Path, const std::string& text) {
    // Binary mode keeps LF and CRLF exactly as given, which comparisons of line ends depend on.
    std::ofstream out(zu::config::fromUtf8(utf8Path), std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readFile(const std::string& utf8Path) {
    std::ifstream in(zu::config::fromUtf8(utf8Path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test
