#pragma once
// The control's methods, called by name through its dispatch interface: each name is resolved once with
// GetIDsOfNames, the published number standing in when the control does not know it.
#include <windows.h>
#include <oaidl.h>

#include "comref.h"
#include "text.h"

namespace flashhost {

class ControlDispatch {
public:
    ControlDispatch() = default;
    ControlDispatch(const ControlDispatch&) = delete;
    ControlDispatch& operator=(const ControlDispatch&) = delete;

    // Takes the control's dispatch interface and resolves the members' numbers.
    void attach(ComRef<IDispatch> dispatch);
    void detach() { dispatch_.reset(); }
    bool attached() const { return static_cast<bool>(dispatch_); }

    // Each returns the control's result; on a failure `why` gets the control's own words, if it had any.
    HRESULT loadMovie(int layer, const Text& url, Text& why);
    HRESULT putAllowScriptAccess(const Text& access, Text& why);
    HRESULT callFunction(const Text& request, Text& reply, Text& why);
    HRESULT setReturnValue(const Text& reply, Text& why);

private:
    HRESULT invoke(DISPID id, WORD flags, VARIANTARG* reversedArgs, UINT count, VARIANT* result, Text& why);

    ComRef<IDispatch> dispatch_;
    DISPID loadMovie_ = 0;
    DISPID allowScriptAccess_ = 0;
    DISPID callFunction_ = 0;
    DISPID setReturnValue_ = 0;
};

}  // namespace flashhost
