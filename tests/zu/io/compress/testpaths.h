#pragma once
// Where the build put the test archives, as a path this process can open (under Wine: the Z: drive).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test {

inline std::string archiveDir() {
#ifdef _WIN32
    return std::string("Z:") + ZU_COMPRESS_ARCHIVES;
#else
    return ZU_COMPRESS_ARCHIVES;
#endif
}

inline std::filesystem::path u8path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string readFile(const std::string& utf8Path) {
    std::ifstream in(u8path(utf8Path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string u8string(const std::filesystem::path& p) {
    auto s = p.generic_u8string();
    return std::string(s.begin(), s.end());
}

}  // namespace test
