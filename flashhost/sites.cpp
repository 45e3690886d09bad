/*
 * Answers the calls a hosted control makes on its container and passes its events on to the
 * window. The control reaches the site, frame and sink by QueryInterface, where give and refuse
 * settle the reference count and the out pointer. Window handle, activation flag and placement
 * come from or go to the shared HostWindow. Events take one path, from EventSink::Invoke through
 * textArgument to the window's deliver functions, so the sink's interface and event IDs must be
 * filled in before the control is connected.
 */
#include "sites.h"

#include <olectl.h>

#include "hostwindow.h"
#include "widetext.h"

namespace flashhost {
namespace {

template <typename T>
HRESULT give(T* object, void** out) {
    // The pointer handed out carries its own reference, which the caller gives back with Release.
    // Callers cast to the wanted interface first, because with several COM bases each one has its
    // own address within the object.
    object->AddRef();
    *out = object;
    return S_OK;
}

HRESULT refuse(void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
}

void setBool(VARIANT* result, bool value) {
    result->vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a plain bool must not be stored as it is.
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void setLong(VARIANT* result, LONG value) {
    result->vt = VT_I4;
    result->lVal = value;
}

// The text of one event argument: `index` counts from the first argument.
Text textArgument(const DISPPARAMS* params, UINT index) {
    if (!params || index >= params->cArgs) return Text();
    // COM passes arguments last first: of two arguments, index 0 reads rgvarg[1] and index 1 reads
    // rgvarg[0].
    const VARIANTARG& arg = params->rgvarg[params->cArgs - 1 - index];
    if (arg.vt == VT_BSTR) return fromBstr(arg.bstrVal);
    if (arg.vt == (VT_BSTR | VT_BYREF) && arg.pbstrVal) return fromBstr(*arg.pbstrVal);
    Variant copy;
    // Numbers and other types are converted into a separate variant, which leaves the event's own
    // argument unchanged; the cast is there because the API takes a non-const source.
    if (FAILED(VariantChangeType(copy.get(), const_cast<VARIANTARG*>(&arg), 0, VT_BSTR))) return Text();
    return fromBstr((*copy).bstrVal);
}

// A HIMETRIC unit is 0.01 mm and an inch is 25.4 mm, hence 2540.
constexpr LONG kHimetricPerInch = 2540;

// Both dispatch interfaces of the container describe nothing about themselves.
HRESULT noTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT noTypeInfo(ITypeInfo** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

}  // namespace

// ClientSite

STDMETHODIMP ClientSite::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    // IUnknown must give the same address on every query, as COM compares objects by it, so it is
    // tied to the IOleClientSite base.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) return give(static_cast<IOleClientSite*>(this), out);
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite || iid == IID_IOleInPlaceSiteEx)
        return give(static_cast<IOleInPlaceSiteEx*>(this), out);
    if (iid == IID_IOleControlSite) return give(static_cast<IOleControlSite*>(this), out);
    if (iid == IID_IDispatch) return give(static_cast<IDispatch*>(this), out);
    return refuse(out);
}

STDMETHODIMP ClientSite::GetMoniker(DWORD, DWORD, IMoniker** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP ClientSite::GetContainer(IOleContainer** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP ClientSite::GetWindow(HWND* out) {
    if (!out) return E_POINTER;
    *out = window_.hwnd;
    return S_OK;
}

STDMETHODIMP ClientSite::OnInPlaceActivate() {
    window_.inPlaceActive = true;
    return S_OK;
}

STDMETHODIMP ClientSite::OnInPlaceActivateEx(BOOL* noRedraw, DWORD) {
    // FALSE asks the control to redraw itself on activation.
    if (noRedraw) *noRedraw = FALSE;
    return OnInPlaceActivate();
}

STDMETHODIMP ClientSite::OnInPlaceDeactivate() {
    window_.inPlaceActive = false;
    return S_OK;
}

STDMETHODIMP ClientSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                          LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    if (!frame || !document || !position || !clip || !info) return E_POINTER;
    // The frame pointer leaves through an out parameter, so it needs a reference for the control
    // to release.
    window_.frame.AddRef();
    *frame = &window_.frame;
    *document = nullptr;  // the frame is the only window: no document window
    GetClientRect(window_.hwnd, position);
    *clip = *position;
    info->fMDIApp = FALSE;
    info->hwndFrame = window_.hwnd;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP ClientSite::OnPosRectChange(LPCRECT position) {
    if (!position) return E_POINTER;
    window_.placeControl(*position);
    return S_OK;
}

STDMETHODIMP ClientSite::GetExtendedControl(IDispatch** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP ClientSite::TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) {
    if (!himetric || !container) return E_POINTER;
    // The container's coordinates are the window's pixels.
    HDC screen = GetDC(nullptr);
    int dpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    int dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // At 96 dpi, 1270 HIMETRIC units become 1270 * 96 / 2540 = 48 pixels, and 48 pixels become
    // 1270 units again. MulDiv rounds to the nearest integer. If both direction flags are set,
    // this branch wins.
    if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
        container->x = static_cast<float>(MulDiv(himetric->x, dpiX, kHimetricPerInch));
        container->y = static_cast<float>(MulDiv(himetric->y, dpiY, kHimetricPerInch));
    } else if (flags & XFORMCOORDS_CONTAINERTOHIMETRIC) {
        himetric->x = MulDiv(static_cast<int>(container->x), kHimetricPerInch, dpiX);
        himetric->y = MulDiv(static_cast<int>(container->y), kHimetricPerInch, dpiY);
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}

STDMETHODIMP ClientSite::GetTypeInfoCount(UINT* count) { return noTypeInfoCount(count); }

STDMETHODIMP ClientSite::GetTypeInfo(UINT, LCID, ITypeInfo** out) { return noTypeInfo(out); }

STDMETHODIMP ClientSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
    // The ambient properties can only be read. A call that combines the method and property-get
    // flags still passes, since just the one bit is tested.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_POINTER;
    VariantInit(result);
    switch (id) {
        // The control runs for a user, not in a designer; it draws no hatching or handles.
        case DISPID_AMBIENT_USERMODE: setBool(result, true); return S_OK;
        case DISPID_AMBIENT_UIDEAD:
        case DISPID_AMBIENT_SHOWHATCHING:
        case DISPID_AMBIENT_SHOWGRABHANDLES:
        case DISPID_AMBIENT_DISPLAYASDEFAULT:
        case DISPID_AMBIENT_SUPPORTSMNEMONICS:
        case DISPID_AMBIENT_MESSAGEREFLECT: setBool(result, false); return S_OK;
        case DISPID_AMBIENT_AUTOCLIP: setBool(result, true); return S_OK;
        case DISPID_AMBIENT_LOCALEID: setLong(result, static_cast<LONG>(GetUserDefaultLCID())); return S_OK;
        case DISPID_AMBIENT_BACKCOLOR: setLong(result, static_cast<LONG>(RGB(0, 0, 0))); return S_OK;
        case DISPID_AMBIENT_FORECOLOR: setLong(result, static_cast<LONG>(RGB(255, 255, 255))); return S_OK;
        case DISPID_AMBIENT_APPEARANCE: setLong(result, 0); return S_OK;  // flat
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

// Frame

STDMETHODIMP Frame::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
        return give(static_cast<IOleInPlaceFrame*>(this), out);
    return refuse(out);
}

STDMETHODIMP Frame::GetWindow(HWND* out) {
    if (!out) return E_POINTER;
    *out = window_.hwnd;
    return S_OK;
}

// EventSink

STDMETHODIMP EventSink::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    // A connection point asks the sink for the control's own event interface, whose IID is held in
    // a field rather than fixed here. It is answered with the plain IDispatch pointer because the
    // events arrive through Invoke.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == events) return give(static_cast<IDispatch*>(this), out);
    return refuse(out);
}

STDMETHODIMP EventSink::GetTypeInfoCount(UINT* count) { return noTypeInfoCount(count); }

STDMETHODIMP EventSink::GetTypeInfo(UINT, LCID, ITypeInfo** out) { return noTypeInfo(out); }

// A missing or unconvertible argument reaches the window as empty text, and the control gets S_OK
// whichever event it fired.
STDMETHODIMP EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    // Every other event of the control is taken and dropped.
    if (id == flashCall)
        window_.deliverFlashCall(textArgument(params, 0));
    else if (id == fsCommand)
        window_.deliverFSCommand(textArgument(params, 0), textArgument(params, 1));
    return S_OK;
}

}  // namespace flashhost
