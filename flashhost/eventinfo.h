#pragma once
// Which event interface the control fires and the numbers of the two events the program listens to,
// read from the control's own type information where it offers it.
#include <windows.h>
#include <oaidl.h>

namespace flashhost {

struct EventNumbers {
    IID events;
    DISPID flashCall;
    DISPID fsCommand;
};

// Starts from the published values and replaces each one the control describes.
EventNumbers describeEvents(IUnknown* control);

}  // namespace flashhost
