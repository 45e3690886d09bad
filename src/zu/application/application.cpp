#include "zu/application/application.h"

#include <map>
#include <vector>

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "base/sync.h"
#include "zu/config/app.h"
#include "zu/config/config.h"

namespace zu::application {
namespace {

// Empty pieces are kept: "a::b" gives "a", "" and "b", and empty text gives one empty piece, so
// the first piece can be read without a size check.
std::vector<std::string> splitAtColons(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = text.find(':', start);
        pieces.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) return pieces;
        start = colon + 1;
    }
}

}  // namespace

ZUApplication::ZUApplication(std::string name)
    : name_(std::move(name)),
      ownPlugins_(std::make_unique<PluginTable>()),
      plugins_(*ownPlugins_),
      ownCaches_(std::make_unique<zu::config::ConfigCaches>()),
      caches_(*ownCaches_),
      ownThreads_(std::make_unique<zu::ThreadGroup>()),
      threads_(*ownThreads_) {}

ZUApplication::ZUApplication(std::string name, PluginTable& plugins, zu::ThreadGroup& threads,
                             zu::config::ConfigCaches& caches)
    : name_(std::move(name)), plugins_(plugins), caches_(caches), threads_(threads) {}

std::string ZUApplication::getName() const { return name_; }

zu::ThreadGroup& ZUApplication::threads() { return threads_; }

zu::config::ConfigCaches& ZUApplication::configCaches() { return caches_; }

void ZUApplication::registerPlugin(const std::string& name, std::shared_ptr<IPlugin> plugin) {
    if (!plugin) throw zu::IllegalArgumentException("No plugin to register as " + name);
    {
        std::lock_guard lock(plugins_.mutex);
        plugins_.plugins[name] = plugin;
    }
    // Called after the lock is released, so the plug-in can look up or register others from inside
    // this call.
    plugin->setApplication(this);
}

std::shared_ptr<IPlugin> ZUApplication::getPlugin(const std::string& name) const {
    std::lock_guard lock(plugins_.mutex);
    auto found = plugins_.plugins.find(name);
    // The pointer is copied under the lock, so the caller's plug-in stays alive even if its entry
    // is replaced afterwards.
    return found == plugins_.plugins.end() ? nullptr : found->second;
}

void ZUApplication::loadPlugins(const zu::config::Config& section) {
    zu::logger::info("loadPlugins");
    std::shared_ptr<zu::config::ConfigBase> node;
    try {
        node = section.lookup("plugins");
    } catch (const zu::config::KeyNotFoundException&) {
        zu::logger::info("No plugins to load!");
        return;
    }
    auto plugins = std::dynamic_pointer_cast<zu::config::Config>(node);
    if (!plugins) {
        zu::Exception error("The plugins entry is not a section");
        zu::logger::info(error.message());
        throw error;
    }

    plugins->forEach([this](const std::string& interfaceName, const std::shared_ptr<zu::config::ConfigBase>& entry) {
        try {
            auto declaration = std::dynamic_pointer_cast<zu::config::ConfigText>(entry);
            if (!declaration) throw zu::Exception("Plugin declaration is not text: " + interfaceName);
            std::vector<std::string> pieces = splitAtColons(declaration->value());
            if (pieces.size() < 2 || pieces[0].empty() || pieces[1].empty())
                throw zu::Exception("Plugin declaration is not library:factory: " + interfaceName);
            const std::string& factory = pieces[1];
            std::string library =
                zu::config::normalizePath(zu::config::substitute(pieces[0], caches_.appRegistry(getName()), false));
            zu::logger::info("Loading interface: " + interfaceName + " from library: " + library +
                             " factory function: " + factory);
            // Content contexts are declared by the installed application for its own programs; this
            // program hosts no content, so the declaration is accepted and nothing is loaded.
            if (interfaceName != "IZUContentContext") throw zu::Exception("Unknown plugin interface: " + interfaceName);
        } catch (const std::exception&) {
            zu::logger::logFailure(zu::logger::INFO, "", std::current_exception());
            throw;
        }
        return 0;
    });
    zu::logger::info("Finished loadPlugins");
}

}  // namespace zu::application
