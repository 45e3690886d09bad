#pragma once
// The application object: a name and the process-wide plug-in table shared by every instance.
#include <memory>
#include <string>

#include "zu/application/applicationinterfaces.h"

namespace zu::config {
class Config;
}

namespace zu::application {

class ZUApplication : public IZUApplication {
public:
    explicit ZUApplication(std::string name);
    ~ZUApplication() override = default;

    std::string getName() const override;
    // Adds or replaces the entry of the one process-wide table, then notifies the plug-in.
    void registerPlugin(const std::string& name, std::shared_ptr<IPlugin> plugin) override;
    // Reads plug-in declarations ("plugins" section: interface name = library:factory) from `section`.
    // Malformed declarations and unknown interface names raise zu::Exception (after a log line).
    virtual void loadPlugins(const zu::config::Config& section);
    std::shared_ptr<IPlugin> getPlugin(const std::string& name) const override;

private:
    const std::string name_;
};

}  // namespace zu::application
