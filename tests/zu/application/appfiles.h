#pragma once
// Writes the installed application's configuration files where the program looks for them (the common
// application-data folder of the Wine prefix), and removes them afterwards. Its caches start empty, as an
// application's own do.
#include <filesystem>
#include <fstream>
#include <string>

#include "support/testfiles.h"
#include "zu/config/app.h"
#include "zu/config/configcaches.h"

namespace test {

class AppFiles {
public:
    AppFiles() { clear(); }
    ~AppFiles() { clear(); }
    AppFiles(const AppFiles&) = delete;
    AppFiles& operator=(const AppFiles&) = delete;

    static std::filesystem::path desktopConfigPath() {
        return test::u8path(zu::config::baseDir()) / "config" / "desktopconfig.cfg";
    }
    static std::filesystem::path appFilePath(const std::string& app, const std::string& file) {
        return test::u8path(zu::config::appDir(app)) / "config" / file;
    }
    void writeDesktopConfig(const std::string& text) { write(desktopConfigPath(), text); }
    void writeAppFile(const std::string& app, const std::string& file, const std::string& text) {
        write(appFilePath(app, file), text);
    }
    zu::config::ConfigCaches& caches() { return caches_; }
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    static void write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    static void clear() {
        std::error_code ec;
        std::filesystem::remove_all(test::u8path(zu::config::baseDir()), ec);
    }

    zu::config::ConfigCaches caches_;
};

}  // namespace test
