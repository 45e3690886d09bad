/*
 * Forwards the script's drag start and stop to the application window plug-in, looked up afresh on
 * each call.
 */
#include "vantor/window/window.h"

#include <memory>

#include "base/exception.h"

namespace vantor::window {
namespace {

std::shared_ptr<zu::application::IApplicationWindow> applicationWindow(zu::application::IZUApplication& application) {
    // The cast gives null both for a missing plug-in and for one of another type, so one test
    // covers both.
    auto window =
        std::dynamic_pointer_cast<zu::application::IApplicationWindow>(application.getPlugin("IApplicationWindow"));
    if (!window) throw zu::Exception("No application window is registered");
    return window;
}

}  // namespace

external::Variant StartMove(const std::vector<external::Variant>&, zu::application::IZUApplication& application) {
    applicationWindow(application)->startMove();
    return external::Variant::nothing();
}

external::Variant StopMove(const std::vector<external::Variant>&, zu::application::IZUApplication& application) {
    applicationWindow(application)->stopMove();
    return external::Variant::nothing();
}

}  // namespace vantor::window
