/*
 * Calls the control's members through IDispatch::Invoke and turns the outcome into an HRESULT and
 * the control's own error text. attach has to run first, as it stores the interface and the four
 * member numbers; without an interface a call ends in E_UNEXPECTED. The public calls build their
 * arguments and go through invoke, which deals with property puts and exceptions in one place.
 */
#include "controldispatch.h"

#include <utility>

#include "controlclass.h"
#include "widetext.h"

namespace flashhost {
namespace {

DISPID resolve(IDispatch* dispatch, const wchar_t* name, DISPID published) {
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    if (SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) && id != DISPID_UNKNOWN)
        return id;
    return published;
}

// A BSTR argument that the control borrows for the call.
struct BstrArg {
    // The VARIANTARG points at the string that `value` owns, so it must not be cleared with
    // VariantClear, which would free the string a second time, and no copy of it may be used after
    // this object is gone.
    explicit BstrArg(const Text& text) : value(toBstr(text)) {
        VariantInit(&arg);
        arg.vt = VT_BSTR;
        arg.bstrVal = value.get();
    }
    Bstr value;
    VARIANTARG arg;
};

}  // namespace

void ControlDispatch::attach(ComRef<IDispatch> dispatch) {
    dispatch_ = std::move(dispatch);
    if (!dispatch_) return;
    loadMovie_ = resolve(dispatch_.get(), L"LoadMovie", dispid::kLoadMovie);
    allowScriptAccess_ = resolve(dispatch_.get(), L"AllowScriptAccess", dispid::kAllowScriptAccess);
    callFunction_ = resolve(dispatch_.get(), L"CallFunction", dispid::kCallFunction);
    setReturnValue_ = resolve(dispatch_.get(), L"SetReturnValue", dispid::kSetReturnValue);
}

HRESULT ControlDispatch::invoke(DISPID id, WORD flags, VARIANTARG* reversedArgs, UINT count, VARIANT* result,
                                Text& why) {
    if (!dispatch_) return E_UNEXPECTED;
    // Invoke expects a property's new value as a named argument with this number; a plain method
    // call names none.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversedArgs, nullptr, count, 0};
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    EXCEPINFO exception{};
    UINT badArgument = 0;
    HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, &badArgument);
    if (hr == DISP_E_EXCEPTION) {
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        // The caller of Invoke owns these three strings, so the holders free them, including the
        // two that are not read.
        Bstr source(exception.bstrSource), description(exception.bstrDescription), help(exception.bstrHelpFile);
        why = fromBstr(description.get());
        // A failure code from the control replaces the general DISP_E_EXCEPTION, which stays when
        // scode holds none.
        if (FAILED(exception.scode)) hr = exception.scode;
    }
    return hr;
}

HRESULT ControlDispatch::loadMovie(int layer, const Text& url, Text& why) {
    BstrArg movie(url);
    VARIANTARG args[2];
    args[0] = movie.arg;  // the last argument comes first
    VariantInit(&args[1]);
    args[1].vt = VT_I4;
    args[1].lVal = layer;
    return invoke(loadMovie_, DISPATCH_METHOD, args, 2, nullptr, why);
}

HRESULT ControlDispatch::putAllowScriptAccess(const Text& access, Text& why) {
    BstrArg value(access);
    return invoke(allowScriptAccess_, DISPATCH_PROPERTYPUT, &value.arg, 1, nullptr, why);
}

HRESULT ControlDispatch::callFunction(const Text& request, Text& reply, Text& why) {
    BstrArg value(request);
    Variant result;
    HRESULT hr = invoke(callFunction_, DISPATCH_METHOD, &value.arg, 1, result.get(), why);
    reply.clear();
    if (FAILED(hr)) return hr;
    // A reply of another type is converted to text, so the integer 5 becomes "5"; one that cannot
    // be converted still counts as a successful call, with an empty reply.
    if (result.get()->vt != VT_BSTR && FAILED(VariantChangeType(result.get(), result.get(), 0, VT_BSTR))) return S_OK;
    if (result.get()->vt == VT_BSTR) reply = fromBstr(result.get()->bstrVal);
    return hr;
}

HRESULT ControlDispatch::setReturnValue(const Text& reply, Text& why) {
    BstrArg value(reply);
    return invoke(setReturnValue_, DISPATCH_METHOD, &value.arg, 1, nullptr, why);
}

}  // namespace flashhost
