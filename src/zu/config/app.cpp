/*
 * Gives the rest of the program free functions over one process-wide ConfigCaches and over the
 * folders Windows reports. The configuration calls just forward to the caches, which in turn call
 * baseDir and appDir here to find their files. The folder helpers build on specialFolder and ask
 * Windows anew on each call.
 */
#include "zu/config/app.h"

#include <windows.h>
#include <shlobj.h>

#include "win32/registrykey.h"
#include "win32/wide.h"
#include "zu/config/configcaches.h"
#include "zu/config/plainname.h"

namespace zu::config {

namespace {

// CSIDL_COMMON_APPDATA and CSIDL_SYSTEM; the folder is created when missing.
std::string specialFolder(int csidl) {
    wchar_t buffer[MAX_PATH + 1] = {};
    // TRUE asks Windows to create the folder; failure is reported as an empty string, not an
    // exception.
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, TRUE)) return std::string();
    return normalizePath(win32::narrow(buffer));
}

}  // namespace

std::shared_ptr<const Config> desktopData() { return processConfigCaches().desktopData(); }
std::shared_ptr<const Config> desktopConfig() { return processConfigCaches().desktopConfig(); }
std::shared_ptr<const Config> appData(const std::string& app) { return processConfigCaches().appData(app); }
std::shared_ptr<const Config> appConfig(const std::string& app) { return processConfigCaches().appConfig(app); }
std::shared_ptr<const Config> appUserConfig(const std::string& app) { return processConfigCaches().appUserConfig(app); }

void setDesktopConfigValue(const std::vector<std::string>& parts) {
    processConfigCaches().setDesktopConfigValue(parts);
}

void resetConfigCachesForTesting() { processConfigCaches().reset(); }

Vars appRegistry(const std::string& app) {
    // Holding this one tree keeps the application's entries and "coredir" consistent, even if
    // setDesktopConfigValue replaces the cached tree meanwhile.
    auto config = desktopConfig();
    Vars vars;
    auto entries = config->section("appregistry")->section(app);
    entries->forEach([&](const std::string& key, const std::shared_ptr<ConfigBase>&) {
        vars[key] = entries->text(key);
        return 0;
    });
    // Set last, so the top-level "coredir" wins over an entry of that name in the application's
    // own section.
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

// Inherits the result of systemDir, so an empty system folder leaves only the three names joined.
std::string flashTrustDir() { return joinPath(systemDir(), {"Macromed", "Flash", "FlashPlayerTrust"}); }

std::string GetPythonExe() {
    auto key = win32::RegistryKey::LocalMachine().openSubKey("SOFTWARE\\Python\\PythonCore\\2.5\\InstallPath");
    if (!key) throw zu::RegistryException("The specified registry key does not exist.");
    std::string folder = key->getValue("", "");
    key.reset();
    return joinPath(normalizePath(folder), "pythonw.exe");
}

}  // namespace zu::config
