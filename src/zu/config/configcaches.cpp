#include "zu/config/configcaches.h"

#include "win32/securefolder.h"
#include "zu/config/app.h"
#include "zu/config/configfilelock.h"
#include "zu/config/configparser.h"

namespace zu::config {

namespace {

const char kDesktopConfig[] = "desktopconfig.cfg";

// <baseDir>/config/<fileName>: the machine-wide files.
std::string desktopPath(const std::string& fileName) { return joinPath(baseDir(), {"config", fileName}); }

// The machine-wide files name the programs the elevated installer starts (coredir, commondir): they are
// read only from protected folders and only when users cannot change them.
ConfigCaches::Tree desktopFile(TreeCache& cache, const std::string& fileName) {
    return cache.get(fileName, [&] {
        win32::ensureProtectedFolder(baseDir());
        win32::ensureProtectedFolder(joinPath(baseDir(), "config"));
        std::string path = desktopPath(fileName);
        win32::requireProtectedFile(path);
        return ConfigParser::shared().parseFile(path);
    });
}

// An application's files say which version is installed and where its parts are, which the elevated
// installer acts on: a file users could plant or edit is not read, as for the machine-wide files.
ConfigCaches::Tree appFile(TreeCache& cache, const std::string& app, const std::string& fileName) {
    return cache.get(app, [&] {
        std::string path = joinPath(appDir(app), {"config", fileName});
        win32::requireProtectedFile(path);
        return ConfigParser::shared().parseFile(path);
    });
}

}  // namespace

ConfigCaches::Tree ConfigCaches::desktopData() { return desktopFile(desktopData_, "desktopdata.cfg"); }
ConfigCaches::Tree ConfigCaches::desktopConfig() { return desktopFile(desktopConfig_, kDesktopConfig); }
ConfigCaches::Tree ConfigCaches::appData(const std::string& app) { return appFile(appData_, app, "appdata.cfg"); }
ConfigCaches::Tree ConfigCaches::appConfig(const std::string& app) { return appFile(appConfig_, app, "appconfig.cfg"); }
ConfigCaches::Tree ConfigCaches::appUserConfig(const std::string& app) {
    return appFile(appUserConfig_, app, "appuserconfig.cfg");
}

// The cache is replaced while the file's lock is still held, so writers of this process leave it in the
// order they changed the file.
void ConfigCaches::setDesktopConfigValue(const std::vector<std::string>& parts) {
    std::lock_guard writing(writing_);
    // The cached tree takes the change first, in a copy: readers holding the current tree keep it whole.
    std::shared_ptr<Config> changed = copyTree(*desktopConfig());
    setByPath(*changed, parts);
    desktopConfig_.put(kDesktopConfig, changed);

    const std::string path = desktopPath(kDesktopConfig);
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
    desktopConfig_.put(kDesktopConfig, fresh);
}

Vars ConfigCaches::appRegistry(const std::string& app) {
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

}  // namespace zu::config
