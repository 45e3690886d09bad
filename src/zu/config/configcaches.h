#pragma once
// The installed application's configuration files, each read once at its first successful use and kept.
// Threads share the trees: a tree handed out never changes; a change puts a changed copy in its place.
#include <memory>
#include <string>
#include <vector>

#include "base/sync.h"
#include "zu/config/config.h"
#include "zu/config/treecache.h"

namespace zu::config {

class ConfigCaches {
public:
    using Tree = std::shared_ptr<const Config>;

    // <baseDir>/config/desktopdata.cfg and desktopconfig.cfg.
    Tree desktopData();
    Tree desktopConfig();
    // <baseDir>/<app>/config/appdata.cfg, appconfig.cfg, appuserconfig.cfg, cached by the exact name.
    Tree appData(const std::string& app);
    Tree appConfig(const std::string& app);
    Tree appUserConfig(const std::string& app);

    // See zu::config::setDesktopConfigValue.
    void setDesktopConfigValue(const std::vector<std::string>& parts);

    // Forgets every tree so the next use reads the files again.
    void reset();

private:
    TreeCache desktopData_;
    TreeCache desktopConfig_;
    TreeCache appData_;
    TreeCache appConfig_;
    TreeCache appUserConfig_;
    // One writer of this process at a time, so none copies a tree another is about to replace.
    Mutex writing_;
};

// The caches of this process.
ConfigCaches& processConfigCaches();

}  // namespace zu::config
