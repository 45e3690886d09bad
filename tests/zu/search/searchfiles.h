/*
 * Gives each test its own config tree on disk, in a fresh temporary folder that goes away with the
 * object. Tests lay out files as text with the write helpers, and the overridden getters serve
 * them parsed. The getters share one caching loader, so a file must be written before the first
 * getter call that succeeds on it; later edits on disk stay unseen by this object.
 */
#pragma once
// A private folder laid out like the installed application's base folder (config/desktopconfig.cfg,
// <app>/config/appdata.cfg, ...), and search settings that read it like the program's caches do:
// each file once, on first successful use, then the same tree.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "zu/config/configparser.h"
#include "zu/search/searchsettings.h"

namespace test {

class SearchFiles : public zu::search::SearchSettings {
public:
    SearchFiles() {
        static std::atomic<int> counter{0};
        // The stamp tells test runs apart; the counter tells apart objects of one process built
        // within the same clock tick.
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        root_ = std::filesystem::temp_directory_path() /
                ("h7search-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root_ / "config");
    }
    ~SearchFiles() override {
        std::error_code ec;
        // A test may have taken rights away from the config folder, and emptying it needs them, so
        // they come back first. The error code keeps both calls from throwing out of the
        // destructor.
        std::filesystem::permissions(root_ / "config", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }

    std::filesystem::path desktopConfigPath() const { return root_ / "config" / "desktopconfig.cfg"; }
    std::filesystem::path appFilePath(const std::string& app, const std::string& file) const {
        return root_ / app / "config" / file;
    }

    void writeDesktopConfig(const std::string& text) { write(desktopConfigPath(), text); }
    void writeAppFile(const std::string& app, const std::string& file, const std::string& text) {
        write(appFilePath(app, file), text);
    }
    // A file that can't be opened reads as an empty string, just like an empty file.
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

    std::shared_ptr<const zu::config::Config> desktopConfig() override { return load(desktop_, desktopConfigPath()); }
    std::shared_ptr<const zu::config::Config> appData(const std::string& app) override {
        return load(appData_[app], appFilePath(app, "appdata.cfg"));
    }
    std::shared_ptr<const zu::config::Config> appConfig(const std::string& app) override {
        return load(appConfig_[app], appFilePath(app, "appconfig.cfg"));
    }
    std::shared_ptr<const zu::config::Config> appUserConfig(const std::string& app) override {
        return load(appUserConfig_[app], appFilePath(app, "appuserconfig.cfg"));
    }
    // One process only here: the cached tree is changed and saved whole.
    void setDesktopConfigValue(const std::vector<std::string>& parts) override {
        // Needs a desktop config that parses to be in place. Holders of the tree from an earlier
        // desktopConfig call share this object and see the new value.
        auto desktop = load(desktop_, desktopConfigPath());
        zu::config::setByPath(*desktop, parts);
        desktop->save();
    }

private:
    static std::shared_ptr<zu::config::Config> load(std::shared_ptr<zu::config::Config>& cache,
                                                    const std::filesystem::path& path) {
        // A null result is not kept, so a getter called before its file exists tries again next
        // time.
        if (!cache) cache = zu::config::ConfigParser::shared().parseFile(path.generic_string());
        return cache;
    }

    std::filesystem::path root_;
    std::shared_ptr<zu::config::Config> desktop_;
    std::map<std::string, std::shared_ptr<zu::config::Config>> appData_, appConfig_, appUserConfig_;
};

}  // namespace test
