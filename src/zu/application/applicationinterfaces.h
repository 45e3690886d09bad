#pragma once
// The application object as plug-ins and script functions see it, and the plug-in interfaces.
#include <memory>
#include <string>
#include <vector>

#include "value/variant.h"

namespace zu {
class ThreadGroup;
}
namespace zu::config {
class ConfigCaches;
}

namespace zu::application {

class IPlugin;

class IZUApplication {
public:
    virtual ~IZUApplication() = default;
    virtual std::string getName() const = 0;
    // The plug-in registered under `name` (case matters), or null. Callers cast to the interface they
    // need: std::dynamic_pointer_cast<IApplicationWindow>(app.getPlugin("IApplicationWindow")).
    virtual std::shared_ptr<IPlugin> getPlugin(const std::string& name) const = 0;
    // Stores first, then calls plugin->setApplication(*this).
    virtual void registerPlugin(const std::string& name, std::shared_ptr<IPlugin> plugin) = 0;
    // Where the application's workers (the movie's installation requests) are started and joined.
    virtual zu::ThreadGroup& threads() = 0;
    // The installed application's configuration files, read once and shared by every script call and
    // worker of the application.
    virtual zu::config::ConfigCaches& configCaches() = 0;
};

// Base of every plug-in; told its application when registered.
class IPlugin {
public:
    virtual ~IPlugin() = default;
    virtual void setApplication(IZUApplication* application) = 0;
};

// The top-level window the installer shows. doCallback may be called from any thread.
class IApplicationWindow : public IPlugin {
public:
    virtual IZUApplication* getApplication() = 0;
    // Calls the movie's function `name` with `arguments` and returns its reply.
    virtual external::Variant doCallback(const std::string& name, const std::vector<external::Variant>& arguments) = 0;
    // The same call when nobody needs the reply: a window may hand it over and return before the movie
    // has it. Calls made by one thread reach the movie in the order they were made.
    virtual void postCallback(const std::string& name, const std::vector<external::Variant>& arguments) {
        doCallback(name, arguments);
    }
    virtual IApplicationWindow* getWindow() = 0;
    virtual void startMove() = 0;
    virtual void stopMove() = 0;
};

// Declared for plug-ins of other programs; nothing here implements or calls it.
class IZUWeb : public IPlugin {};

}  // namespace zu::application
