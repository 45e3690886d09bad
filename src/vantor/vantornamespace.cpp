/*
 * Builds the script tree's root: the constructor attaches three child namespaces and two functions
 * under their script names. The same application reference goes to the root and each child.
 */
#include "vantor/vantornamespace.h"

#include <memory>

#include "vantor/browser/browsernamespace.h"
#include "vantor/window/windownamespace.h"
#include "vantor/zucore/zucorenamespace.h"

namespace vantor {

VantorNamespace::VantorNamespace(zu::application::IZUApplication& application)
    : NamespaceResolver(application, "vantor") {
    // These names are what scripts spell, so changing one breaks the calls that use it.
    addNamespace("browser", std::make_shared<browser::BrowserNamespace>(application));
    addNamespace("zucore", std::make_shared<zucore::ZUCoreNamespace>(application));
    addNamespace("window", std::make_shared<window::WindowNamespace>(application));
    addFunction("init", &init);
    addFunction("GetAppName", &GetAppName);
}

external::Variant init(const std::vector<external::Variant>&, zu::application::IZUApplication&) {
    // The movie only checks that the bridge answers; the number carries no meaning.
    return int32_t{0};
}

external::Variant GetAppName(const std::vector<external::Variant>&, zu::application::IZUApplication& application) {
    return application.getName();
}

}  // namespace vantor
