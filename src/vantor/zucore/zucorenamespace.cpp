#include "vantor/zucore/zucorenamespace.h"

#include <memory>

#include "vantor/zucore/config/confignamespace.h"
#include "vantor/zucore/install/installnamespace.h"
#include "vantor/zucore/search/searchnamespace.h"

namespace vantor::zucore {

ZUCoreNamespace::ZUCoreNamespace(zu::application::IZUApplication& application)
    : NamespaceResolver(application, "zucore") {
    addNamespace("search", std::make_shared<search::SearchNamespace>(application));
    addNamespace("config", std::make_shared<config::ConfigNamespace>(application));
    addNamespace("install", std::make_shared<install::InstallNamespace>(application));
}

}  // namespace vantor::zucore
