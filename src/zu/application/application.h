#pragma once
// The application object: a name, the plug-in table it shares with the program's other application
// objects, and the group its workers are started in. The program owns both; an application made
// without them has its own.
#include <map>
#include <memory>
#include <string>

#include "base/sync.h"
#include "zu/application/applicationinterfaces.h"
#include "zu/threadgroup.h"

namespace zu::config {
class Config;
}

namespace zu::application {

// Plug-ins by name. Entries are never removed. Registration normally happens once before any reader,
// but the lock keeps a late registration safe.
struct PluginTable {
    Mutex mutex;
    std::map<std::string, std::shared_ptr<IPlugin>> plugins;
};

class ZUApplication : public IZUApplication {
public:
    // With a table and a group of its own (joined when the object goes).
    explicit ZUApplication(std::string name);
    // With the program's table and group, which must outlive the object.
    ZUApplication(std::string name, PluginTable& plugins, zu::ThreadGroup& threads);
    ~ZUApplication() override = default;

    std::string getName() const override;
    zu::ThreadGroup& threads() override;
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
    // Last: an own group is joined first, while everything its workers use is still there.
    std::unique_ptr<zu::ThreadGroup> ownThreads_;
    zu::ThreadGroup& threads_;
};

}  // namespace zu::application
