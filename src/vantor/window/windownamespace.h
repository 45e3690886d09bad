#pragma once
// "vantor.window": StartMove, StopMove.
#include "external/proxy/namespaceresolver.h"

namespace vantor::window {

class WindowNamespace : public external::NamespaceResolver {
public:
    explicit WindowNamespace(zu::application::IZUApplication& application);
};

}  // namespace vantor::window
