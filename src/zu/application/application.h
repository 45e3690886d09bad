#pragma once
// The application object: a name, the plug-in table it shares with the program's other application
// objects, the group its workers are started in and the configuration files they read. The program owns
// all three; an application made without them has its own.
#include <map>
#include <memory>
#include <string>

#include "base/sync.h"
#include "zu/application/applicationinterfaces.h"
#include "zu/config/configcaches.h"
#include "zu/threadgroup.h"

namespace zu::application {

// Plug-ins by name. Entries are never removed. Registration normally happens once before any reader,
// but the lock keeps a late registration safe.
struct PluginTable {
    Mutex mutex;
    std::map<std::string, std::shared_ptr<IPlugin>> plugins;
};

class ZUApplication : public IZUApplication {
public:
    // With a table, a group (joined when the object goes) and configuration caches of its own.
    explicit ZUApplication(std::string name);
    // With the program's table, group and caches, which must outlive the object.
    ZUApplication(std::string name, PluginTable& plugins, zu::ThreadGroup& threads, zu::config::ConfigCaches& caches);
    ~ZUApplication() override = default;

    std::string getName() const override;
    zu::ThreadGroup& threads() override;
    zu::config::ConfigCaches& configCaches() override;
    // Adds or replaces the entry of the shared table, then notifies the plug-in.
    void registerPlugin(const std::string& name, std::shared_ptr<IPlugin> plugin) override;
    // Reads plug-in declarations ("plugins" section: interface name = library:factory) from `section`.
    // Malformed declarations and unknown interface names raise zu::Exception (after a log line).
    virtual void loadPlugins(const zu::config::Config& section);
    std::shared_ptr<IPlugin> getPlugin(const std::string& name) const override;

private:
    const std::string name_;
    std::unique_ptr<PluginTable> ownPlugins_;
    PluginTable& plugins_;
    std::unique_ptr<zu::config::ConfigCaches> ownCaches_;
    zu::config::ConfigCaches& caches_;
    // Last: an own group is joined first, while everything its workers use is still there.
    std::unique_ptr<zu::ThreadGroup> ownThreads_;
    zu::ThreadGroup& threads_;
};

}  // namespace zu::application
