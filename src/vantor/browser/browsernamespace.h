/*
 * Declares the "browser" branch of the script tree; its constructor registers the free function
 * below, which has the parameter list script functions share.
 */
#pragma once
// "vantor.browser": IsFirefoxInstalled.
#include <vector>

#include "external/proxy/namespaceresolver.h"

namespace vantor::browser {

class BrowserNamespace : public external::NamespaceResolver {
public:
    explicit BrowserNamespace(zu::application::IZUApplication& application);
};

external::Variant IsFirefoxInstalled(const std::vector<external::Variant>& arguments,
                                     zu::application::IZUApplication& application);

}  // namespace vantor::browser
