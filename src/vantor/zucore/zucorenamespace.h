#pragma once
// "vantor.zucore": the installed core application's functions, in the namespaces "config" (its
// configuration files) and "install" (installation, updates, versions, .NET detection).
#include "external/proxy/namespaceresolver.h"

namespace vantor::zucore {

class ZUCoreNamespace : public external::NamespaceResolver {
public:
    explicit ZUCoreNamespace(zu::application::IZUApplication& application);
};

}  // namespace vantor::zucore
