#include "vantor/zucore/config/confignamespace.h"

#include <memory>

#include "zu/config/configcaches.h"

namespace vantor::zucore::config {
namespace {

using external::argument;
using external::Variant;
using Node = std::shared_ptr<const zu::config::ConfigBase>;

// Follows the texts from `first` on, one lookup each.
Variant walk(Node node, const std::vector<Variant>& arguments, size_t first) {
    for (size_t i = first; i < arguments.size(); ++i)
        node = node->lookup(arguments[i].asText());
    return Variant(node);
}

}  // namespace

ConfigNamespace::ConfigNamespace(zu::application::IZUApplication& application)
    : NamespaceResolver(application, "config") {
    addFunction("GetDesktopData", &GetDesktopData);
    addFunction("GetDesktopConfig", &GetDesktopConfig);
    addFunction("GetAppData", &GetAppData);
    addFunction("GetAppConfig", &GetAppConfig);
}

Variant GetDesktopData(const std::vector<Variant>& arguments, zu::application::IZUApplication& application) {
    return walk(application.configCaches().desktopData(), arguments, 0);
}

Variant GetDesktopConfig(const std::vector<Variant>& arguments, zu::application::IZUApplication& application) {
    return walk(application.configCaches().desktopConfig(), arguments, 0);
}

Variant GetAppData(const std::vector<Variant>& arguments, zu::application::IZUApplication& application) {
    return walk(application.configCaches().appData(argument(arguments, 0).asText()), arguments, 1);
}

Variant GetAppConfig(const std::vector<Variant>& arguments, zu::application::IZUApplication& application) {
    return walk(application.configCaches().appConfig(argument(arguments, 0).asText()), arguments, 1);
}

}  // namespace vantor::zucore::config
