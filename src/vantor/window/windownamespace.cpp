#include "vantor/window/windownamespace.h"

#include "vantor/window/window.h"

namespace vantor::window {

WindowNamespace::WindowNamespace(zu::application::IZUApplication& application)
    : NamespaceResolver(application, "window") {
    addFunction("StartMove", &StartMove);
    addFunction("StopMove", &StopMove);
}

}  // namespace vantor::window
