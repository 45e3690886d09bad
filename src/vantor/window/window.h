#pragma once
// Dragging the borderless window from the movie, through the registered "IApplicationWindow" plug-in.
// Without a registered window they raise zu::Exception (the resolver answers empty).
#include <vector>

#include "value/variant.h"
#include "zu/application/applicationinterfaces.h"

namespace vantor::window {

external::Variant StartMove(const std::vector<external::Variant>& arguments,
                            zu::application::IZUApplication& application);
external::Variant StopMove(const std::vector<external::Variant>& arguments,
                           zu::application::IZUApplication& application);

}  // namespace vantor::window
