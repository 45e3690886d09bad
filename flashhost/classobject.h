#pragma once
// The registered control's class object: one process-wide value, taken by the next window created.
#include <windows.h>
#include <unknwn.h>

#include "abi/finboxapi.h"

namespace flashhost {

// Gets the class object afresh (replacing the one held) and returns the handle that names it; null when
// the control is not installed or its class cannot be had.
finbox::HFPC loadClassObject();

// The class object for a new window, with a reference for the caller: the one held, or a fresh one when
// the last window took it. Null when `handle` is not the library's or the class cannot be had.
IClassFactory* takeClassObject(finbox::HFPC handle);

}  // namespace flashhost
