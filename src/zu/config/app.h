#pragma once
// The installed application's configuration files and well-known folders (Windows).
// Each file is read once, at its first successful use, and kept for the life of the process (the process's
// ConfigCaches); two threads meeting at a first use read it once and share the tree. A failed read caches
// nothing. A tree handed out never changes: a change puts a changed copy in its place.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zu/config/config.h"
#include "zu/config/substitute.h"
#include "zu/config/zupath.h"

namespace zu::config {

// <baseDir>/config/desktopdata.cfg and desktopconfig.cfg.
std::shared_ptr<const Config> desktopData();
std::shared_ptr<const Config> desktopConfig();
// <baseDir>/<app>/config/appdata.cfg, appconfig.cfg, appuserconfig.cfg; app is one folder name, unchanged.
// A name that is not plain (see plainname.h) raises IllegalArgumentException and reads nothing.
std::shared_ptr<const Config> appData(const std::string& app);
std::shared_ptr<const Config> appConfig(const std::string& app);
std::shared_ptr<const Config> appUserConfig(const std::string& app);

// Sets a value in the desktop configuration: parts are section names, a key and the value (setByPath).
// The cache takes the change first (a changed copy of its tree). Then, under the file's lock shared by every
// process of ours, desktopconfig.cfg is read afresh, changed the same way and replaced whole, so what other
// processes saved meanwhile is kept; the cache then holds that merged tree. When the file cannot be changed
// the change stays in the cached tree only and ZUFileException "Unable to lock / read / save <path>" is
// raised with the cause. Trees handed out before keep what they held.
void setDesktopConfigValue(const std::vector<std::string>& parts);

// desktopConfig appregistry/<app> text entries, plus "coredir" from its top. Built anew on every call.
Vars appRegistry(const std::string& app);

// The common application-data folder joined with "zev", normalised ("" + "zev" when Windows fails).
std::string baseDir();
// IllegalArgumentException for an application name that is not plain.
std::string appDir(const std::string& app);
// The Windows system folder, normalised; empty when Windows fails.
std::string systemDir();
// systemDir()/Macromed/Flash/FlashPlayerTrust.
std::string flashTrustDir();
// <Python 2.5 InstallPath>/pythonw.exe; RegistryException "The specified registry key does not exist."
// when the key is missing.
std::string GetPythonExe();

// Tests only: forget every cached tree so the next use reads the files again.
void resetConfigCachesForTesting();

}  // namespace zu::config
