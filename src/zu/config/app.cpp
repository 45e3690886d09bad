#include "zu/config/app.h"

#include <windows.h>
#include <shlobj.h>

#include <mutex>

#include "win32/registrykey.h"
#include "win32/wide.h"
#include "zu/config/configfilelock.h"
#include "zu/config/configparser.h"
#include "zu/config/plainname.h"

namespace zu::config {

namespace {

// CSIDL_COMMON_APPDATA and CSIDL_SYSTEM; the folder is created when missing.
std::string specialFolder(int csidl) {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, TRUE)) return std::string();
    return normalizePath(win32::narrow(buffer));
}

std::shared_ptr<Config> readFile(const std::string& path) { return ConfigParser::shared().parseFile(path); }

// One machine-wide file. The lock is held across the read so two first uses read the file once.
class FileCache {
public:
    std::shared_ptr<Config> get(const std::string& fileName) {
        std::lock_guard lock(mutex_);
        if (!root_) root_ = readFile(pathOf(fileName));
        return root_;
    }
    // The cache is replaced while the file's lock is still held, so writers of this process leave it in
    // the order they changed the file.
    void update(const std::string& fileName, const std::vector<std::string>& parts) {
        setByPath(*get(fileName), parts);
        const std::string path = pathOf(fileName);
        ConfigFileLock fileLock(path);
        const std::string text = readSharedFile(path);
        std::shared_ptr<Config> fresh;
        try {
            fresh = ConfigParser::shared().parse(text);
        } catch (...) {
            throw zu::ZUFileException(std::current_exception(), "Unable to read " + path);
        }
        fresh->setPath(path);
        setByPath(*fresh, parts);
        try {
            fresh->save();
        } catch (...) {
            throw zu::ZUFileException(std::current_exception(), "Unable to save " + path);
        }
        std::lock_guard lock(mutex_);
        root_ = fresh;
    }
    void reset() {
        std::lock_guard lock(mutex_);
        root_.reset();
    }

private:
    static std::string pathOf(const std::string& fileName) { return joinPath(baseDir(), {"config", fileName}); }

    std::mutex mutex_;
    std::shared_ptr<Config> root_;
};

// One file per application, keyed by the application name byte for byte.
class AppFileCache {
public:
    std::shared_ptr<Config> get(const std::string& app, const std::string& fileName) {
        std::lock_guard lock(mutex_);
        auto it = roots_.find(app);
        if (it != roots_.end()) return it->second;
        auto root = readFile(joinPath(appDir(app), {"config", fileName}));
        roots_.emplace(app, root);
        return root;
    }
    void reset() {
        std::lock_guard lock(mutex_);
        roots_.clear();
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Config>> roots_;
};

struct Caches {
    FileCache desktopData;
    FileCache desktopConfig;
    AppFileCache appData;
    AppFileCache appConfig;
    AppFileCache appUserConfig;
};

Caches& caches() {
    static Caches instance;
    return instance;
}

}  // namespace

std::shared_ptr<Config> desktopData() { return caches().desktopData.get("desktopdata.cfg"); }
std::shared_ptr<Config> desktopConfig() { return caches().desktopConfig.get("desktopconfig.cfg"); }
std::shared_ptr<Config> appData(const std::string& app) { return caches().appData.get(app, "appdata.cfg"); }
std::shared_ptr<Config> appConfig(const std::string& app) { return caches().appConfig.get(app, "appconfig.cfg"); }
std::shared_ptr<Config> appUserConfig(const std::string& app) {
    return caches().appUserConfig.get(app, "appuserconfig.cfg");
}

void setDesktopConfigValue(const std::vector<std::string>& parts) {
    caches().desktopConfig.update("desktopconfig.cfg", parts);
}

void resetConfigCachesForTesting() {
    Caches& c = caches();
    c.desktopData.reset();
    c.desktopConfig.reset();
    c.appData.reset();
    c.appConfig.reset();
    c.appUserConfig.reset();
}

Vars appRegistry(const std::string& app) {
    auto config = desktopConfig();
    Vars vars;
    auto entries = config->section("appregistry")->section(app);
    entries->forEach([&](const std::string& key, const std::shared_ptr<ConfigBase>&) {
        vars[key] = entries->text(key);
        return 0;
    });
    vars["coredir"] = config->text("coredir");
    return vars;
}

std::string baseDir() { return joinPath(specialFolder(CSIDL_COMMON_APPDATA), "zev"); }

std::string appDir(const std::string& app) {
    // The name comes from the movie; joined unchecked, "../x" would reach files outside the base folder.
    requirePlainName(app);
    return joinPath(baseDir(), app);
}

std::string systemDir() { return specialFolder(CSIDL_SYSTEM); }

std::string flashTrustDir() { return joinPath(systemDir(), {"Macromed", "Flash", "FlashPlayerTrust"}); }

std::string GetPythonExe() {
    auto key = win32::RegistryKey::LocalMachine().openSubKey("SOFTWARE\\Python\\PythonCore\\2.5\\InstallPath");
    if (!key) throw zu::RegistryException("The specified registry key does not exist.");
    std::string folder = key->getValue("", "");
    key.reset();
    return joinPath(normalizePath(folder), "pythonw.exe");
}

}  // namespace zu::config
