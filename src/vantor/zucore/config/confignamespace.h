#pragma once
// "vantor.zucore.config": nodes of the installed application's configuration files. Each function
// takes a key path (texts) and answers the node it reaches: a section goes to the movie as an
// object, a text entry as a string; no path answers the whole file. A missing key raises.
#include <vector>

#include "external/proxy/namespaceresolver.h"

namespace vantor::zucore::config {

class ConfigNamespace : public external::NamespaceResolver {
public:
    explicit ConfigNamespace(zu::application::IZUApplication& application);
};

// (key...) below the desktop data / desktop configuration.
external::Variant GetDesktopData(const std::vector<external::Variant>& arguments,
                                 zu::application::IZUApplication& application);
external::Variant GetDesktopConfig(const std::vector<external::Variant>& arguments,
                                   zu::application::IZUApplication& application);
// (application, key...) below that application's data / configuration file.
external::Variant GetAppData(const std::vector<external::Variant>& arguments,
                             zu::application::IZUApplication& application);
external::Variant GetAppConfig(const std::vector<external::Variant>& arguments,
                               zu::application::IZUApplication& application);

}  // namespace vantor::zucore::config
