/*
 * Registers the Firefox check as a script function and wraps its bool in a Variant of kind Bool;
 * arguments are ignored.
 */
#include "vantor/browser/browsernamespace.h"

#include "vantor/browser/browser.h"

namespace vantor::browser {

BrowserNamespace::BrowserNamespace(zu::application::IZUApplication& application)
    : NamespaceResolver(application, "browser") {
    addFunction("IsFirefoxInstalled", &IsFirefoxInstalled);
}

external::Variant IsFirefoxInstalled(const std::vector<external::Variant>&, zu::application::IZUApplication&) {
    return isFirefoxInstalled();
}

}  // namespace vantor::browser
