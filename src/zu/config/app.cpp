#include "zu/config/app.h"

#include <windows.h>
#include <shlobj.h>

#include "win32/registrykey.h"
#include "win32/securefolder.h"
#include "win32/wide.h"
#include "zu/config/configfilelock.h"
#include "zu/config/configparser.h"
#include "zu/config/plainname.h"
#include "zu/sync.h"

namespace zu::config {

namespace {

// CSIDL_COMMON_APPDATA and CSIDL_SYSTEM; the folder is created when missing.
std::string specialFolder(int csidl) {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, TRUE)) return std::string();
    return normalizePath(win32::narrow(buffer));
}

std::shared_ptr<Config> readFile(const std::string& path) { return ConfigParser::shared().parseFile(path); }

// <baseDir>/config/<fileName>: the machine-wide files.
std::string desktopPath(const std::string& fileName) { return joinPath(baseDir(), {"config", fileName}); }

// Trees of one kind of file, each kept under its key (the file name, or the application name byte for
// byte). The lock is held across a read so two first uses read the file once; a failed read caches nothing.
class FileCache {
public:
    // `pathOf()` names the file; it is asked only when the key is not cached yet.
    template <typename PathOf>
    std::shared_ptr<Config> get(const std::string& key, PathOf pathOf) {
        std::lock_guard lock(mutex_);
        auto it = roots_.find(key);
        if (it != roots_.end()) return it->second;
        auto root = readFile(pathOf());
        roots_.emplace(key, root);
        return root;
    }
    void put(const std::string& key, std::shared_ptr<Config> root) {
        std::lock_guard lock(mutex_);
        roots_[key] = std::move(root);
    }
    void reset() {
        std::lock_guard lock(mutex_);
        roots_.clear();
    }

private:
    Mutex mutex_;
    std::map<std::string, std::shared_ptr<Config>> roots_;
};

struct Caches {
    FileCache desktopData;
    FileCache desktopConfig;
    FileCache appData;
    FileCache appConfig;
    FileCache appUserConfig;
};

Caches& caches() {
    static Caches instance;
    return instance;
}

// The machine-wide files name the programs the elevated installer starts (coredir, commondir): they are
// read only from protected folders and only when users cannot change them.
std::shared_ptr<Config> desktopFile(FileCache& cache, const std::string& fileName) {
    return cache.get(fileName, [&] {
        win32::ensureProtectedFolder(baseDir());
        win32::ensureProtectedFolder(joinPath(baseDir(), "config"));
        std::string path = desktopPath(fileName);
        win32::requireProtectedFile(path);
        return path;
    });
}

std::shared_ptr<Config> appFile(FileCache& cache, const std::string& app, const std::string& fileName) {
    return cache.get(app, [&] { return joinPath(appDir(app), {"config", fileName}); });
}

}  // namespace

std::shared_ptr<Config> desktopData() { return desktopFile(caches().desktopData, "desktopdata.cfg"); }
std::shared_ptr<Config> desktopConfig() { return desktopFile(caches().desktopConfig, "desktopconfig.cfg"); }
std::shared_ptr<Config> appData(const std::string& app) { return appFile(caches().appData, app, "appdata.cfg"); }
std::shared_ptr<Config> appConfig(const std::string& app) { return appFile(caches().appConfig, app, "appconfig.cfg"); }
std::shared_ptr<Config> appUserConfig(const std::string& app) {
    return appFile(caches().appUserConfig, app, "appuserconfig.cfg");
}

// The cache is replaced while the file's lock is still held, so writers of this process leave it in the
// order they changed the file.
void setDesktopConfigValue(const std::vector<std::string>& parts) {
    const std::string fileName = "desktopconfig.cfg";
    setByPath(*desktopConfig(), parts);
    const std::string path = desktopPath(fileName);
    ConfigFileLock fileLock(path);
    win32::requireProtectedFile(path);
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
    caches().desktopConfig.put(fileName, fresh);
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
