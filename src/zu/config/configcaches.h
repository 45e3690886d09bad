#pragma once
// The installed application's configuration files, each read once at its first successful use and kept
// for as long as the object lives; two threads meeting at a first use read it once and share the tree. A
// failed read caches nothing. A tree handed out never changes: a change puts a changed copy in its place.
// The program owns one set for the whole run and hands it down (IZUApplication::configCaches); a test
// makes its own, so each starts with nothing read.
#include <memory>
#include <string>
#include <vector>

#include "base/sync.h"
#include "zu/config/config.h"
#include "zu/config/substitute.h"
#include "zu/config/treecache.h"

namespace zu::config {

class ConfigCaches {
public:
    using Tree = std::shared_ptr<const Config>;

    ConfigCaches() = default;
    ConfigCaches(const ConfigCaches&) = delete;
    ConfigCaches& operator=(const ConfigCaches&) = delete;

    // <baseDir>/config/desktopdata.cfg and desktopconfig.cfg.
    Tree desktopData();
    Tree desktopConfig();
    // <baseDir>/<app>/config/appdata.cfg, appconfig.cfg, appuserconfig.cfg, cached by the exact name; app is
    // one folder name, unchanged. A name that is not plain (see plainname.h) raises IllegalArgumentException
    // and reads nothing.
    Tree appData(const std::string& app);
    Tree appConfig(const std::string& app);
    Tree appUserConfig(const std::string& app);

    // Sets a value in the desktop configuration: parts are section names, a key and the value (setByPath).
    // The cache takes the change first (a changed copy of its tree). Then, under the file's lock shared by
    // every process of ours, desktopconfig.cfg is read afresh, changed the same way and replaced whole, so
    // what other processes saved meanwhile is kept; the cache then holds that merged tree. When the file
    // cannot be changed the change stays in the cached tree only and ZUFileException "Unable to lock / read /
    // save <path>" is raised with the cause. Trees handed out before keep what they held.
    void setDesktopConfigValue(const std::vector<std::string>& parts);

    // desktopConfig appregistry/<app> text entries, plus "coredir" from its top. Built anew on every call.
    Vars appRegistry(const std::string& app);

private:
    TreeCache desktopData_;
    TreeCache desktopConfig_;
    TreeCache appData_;
    TreeCache appConfig_;
    TreeCache appUserConfig_;
    // One writer of this process at a time, so none copies a tree another is about to replace.
    Mutex writing_;
};

}  // namespace zu::config
