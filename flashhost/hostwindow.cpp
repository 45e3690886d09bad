/*
 * Hosts one OLE control per window and keeps the table that maps an HWND to the object behind it.
 * Embedding creates the control, sites it, connects its events and activates it; from then on
 * events go out through the listener and the program's calls go in through the dispatch wrapper.
 * The window procedure drives the rest: resizing, focus, calls sent from other threads, and the
 * end, where WM_DESTROY tears the control down and WM_NCDESTROY removes the table entry that owns
 * the object.
 */
#include "hostwindow.h"

#include <utility>

#include "eventinfo.h"
#include "list.h"
#include "lock.h"
#include "moviefile.h"
#include "widetext.h"

namespace flashhost {
namespace {

// The table of windows: constant-initialised, so it needs no construction order and no guard. It is
// process-wide because the library's entry points are a C interface that names a window by its HWND alone,
// from any thread of the process; the lock makes that safe.
struct WindowEntry {
    HWND hwnd = nullptr;
    // Owned through a pointer, so the object keeps its address when the list grows and moves its
    // entries; the window's extra bytes and the site, frame and sink built from *this rely on
    // that.
    Owned<HostWindow> window;
};
Lock tableLock;
List<WindowEntry> table;

// With tableLock held.
WindowEntry* findEntry(HWND hwnd) {
    // The entry returned is good only until the table next changes, since a push or a removal can
    // move entries.
    for (WindowEntry& entry : table)
        if (entry.hwnd == hwnd) return &entry;
    return nullptr;
}

constexpr LONG kHimetricPerInch = 2540;

// Converts pixels to the 0.01 mm units OLE extents use: 800 pixels at 96 dpi give 800 * 2540 / 96,
// rounded by MulDiv to 21167. Without a device context 96 dpi is assumed.
SIZEL himetricSize(HWND hwnd, const RECT& rect) {
    HDC dc = GetDC(hwnd);
    int dpiX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    int dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(hwnd, dc);
    return SIZEL{MulDiv(rect.right - rect.left, kHimetricPerInch, dpiX),
                 MulDiv(rect.bottom - rect.top, kHimetricPerInch, dpiY)};
}

}  // namespace

HostWindow::HostWindow(HWND hwnd) : hwnd(hwnd) {}

HostWindow::~HostWindow() { teardown(); }

HRESULT HostWindow::embed(IClassFactory* factory) {
    factory_.share(factory);
    HRESULT hr = factory->CreateInstance(nullptr, IID_IOleObject, object_.putVoid());
    // A success code with no object still counts as a failure.
    if (FAILED(hr) || !object_) {
        teardown();
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    DWORD misc = 0;
    // When the status cannot be read, the site is set after initialisation.
    if (FAILED(object_->GetMiscStatus(DVASPECT_CONTENT, &misc))) misc = 0;
    // Some controls read their site's ambient properties while they initialise; the rest want it after.
    const bool siteFirst = misc & OLEMISC_SETCLIENTSITEFIRST;
    if (siteFirst) object_->SetClientSite(&site);
    if (auto persist = ComRef<IPersistStreamInit>::query(object_.get(), IID_IPersistStreamInit)) {
        hr = persist->InitNew();
        if (FAILED(hr)) {
            teardown();
            return hr;
        }
    }
    if (!siteFirst) object_->SetClientSite(&site);
    connectEvents();
    dispatch_.attach(ComRef<IDispatch>::query(object_.get(), IID_IDispatch));

    RECT client{};
    GetClientRect(hwnd, &client);
    SIZEL extent = himetricSize(hwnd, client);
    object_->SetExtent(DVASPECT_CONTENT, &extent);
    // inPlace_ is still empty during activation, so a placeControl call arriving meanwhile does
    // nothing; fitControl below applies the rectangle once the interface is held.
    hr = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, hwnd, &client);
    if (FAILED(hr)) {
        teardown();
        return hr;
    }
    inPlace_ = ComRef<IOleInPlaceObject>::query(object_.get(), IID_IOleInPlaceObject);
    fitControl();
    return S_OK;
}

void HostWindow::connectEvents() {
    EventNumbers numbers = describeEvents(object_.get());
    // The sink gets its numbers before Advise, because events may arrive as soon as the connection
    // exists.
    sink.events = numbers.events;
    sink.flashCall = numbers.flashCall;
    sink.fsCommand = numbers.fsCommand;
    auto points = ComRef<IConnectionPointContainer>::query(object_.get(), IID_IConnectionPointContainer);
    // A control without the events plays, but cannot call out.
    if (!points || FAILED(points->FindConnectionPoint(sink.events, events_.put()))) {
        events_.reset();
        return;
    }
    if (FAILED(events_->Advise(static_cast<IDispatch*>(&sink), &eventsCookie_))) {
        events_.reset();
        eventsCookie_ = 0;
    }
}

// Runs from a failed embed, from WM_DESTROY and from the destructor. Each step tests its pointer
// and empties it, so a second run finds nothing to do. Events are disconnected first, so that
// closing the control cannot call the listener through the sink.
void HostWindow::teardown() {
    if (events_) {
        events_->Unadvise(eventsCookie_);
        events_.reset();
        eventsCookie_ = 0;
    }
    if (inPlace_) {
        inPlace_->InPlaceDeactivate();
        inPlace_.reset();
    }
    dispatch_.detach();
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_.reset();
    }
    factory_.reset();
}

void HostWindow::placeControl(const RECT& position) {
    if (inPlace_) inPlace_->SetObjectRects(&position, &position);
}

void HostWindow::fitControl() {
    RECT client{};
    GetClientRect(hwnd, &client);
    // The extent tells the control its size in HIMETRIC, the rectangles place its window in
    // pixels; both follow the client area.
    if (object_) {
        SIZEL extent = himetricSize(hwnd, client);
        object_->SetExtent(DVASPECT_CONTENT, &extent);
    }
    placeControl(client);
}

HWND HostWindow::controlWindow() const {
    HWND out = nullptr;
    if (inPlace_ && SUCCEEDED(inPlace_->GetWindow(&out))) return out;
    return nullptr;
}

// The structure and the text it points to live only for this call, so a listener that wants the
// request later must copy it.
void HostWindow::deliverFlashCall(const Text& request) {
    if (!listener) return;
    finbox::SFPCFlashCallInfoStructA info{};
    info.hdr.hwndFrom = hwnd;
    info.hdr.code = finbox::FPCN_FLASHCALL;
    info.request = request.c_str();
    listener(hwnd, listenerUser, &info.hdr);
}

void HostWindow::deliverFSCommand(const Text& command, const Text& args) {
    if (!listener) return;
    finbox::SFPCFSCommandInfoStructA info{};
    info.hdr.hwndFrom = hwnd;
    info.hdr.code = finbox::FPCN_FSCOMMAND;
    info.command = command.c_str();
    info.args = args.c_str();
    listener(hwnd, listenerUser, &info.hdr);
}

HRESULT HostWindow::reportFailure(HRESULT result, const Text& why) {
    // Clears what an earlier failure left, so a failure without a text is not read with the wrong
    // description.
    SetErrorInfo(0, nullptr);
    if (why.empty()) return result;
    Bstr description = toBstr(why);
    ComRef<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.put()))) return result;
    create->SetDescription(description.get());
    if (auto info = ComRef<IErrorInfo>::query(create.get(), IID_IErrorInfo)) SetErrorInfo(0, info.get());
    return result;
}

HRESULT HostWindow::loadMovie(int layer, const Text& movie) {
    Text why;
    // A movie that fails the check never reaches the control; its reason is reported the same way
    // as the control's own.
    HRESULT hr = checkMovieFile(movie, why);
    if (SUCCEEDED(hr)) hr = dispatch_.loadMovie(layer, movie, why);
    return FAILED(hr) ? reportFailure(hr, why) : hr;
}

HRESULT HostWindow::putAllowScriptAccess(const Text& access) {
    Text why;
    HRESULT hr = dispatch_.putAllowScriptAccess(access, why);
    return FAILED(hr) ? reportFailure(hr, why) : hr;
}

HRESULT HostWindow::setReturnValue(const Text& reply) {
    Text why;
    HRESULT hr = dispatch_.setReturnValue(reply, why);
    return FAILED(hr) ? reportFailure(hr, why) : hr;
}

// The outcome travels in the exchange, as the caller may be waiting on another thread; the failure
// text is not passed on.
void HostWindow::callFunction(CallExchange& exchange) {
    Text why;
    exchange.result = dispatch_.callFunction(exchange.request, exchange.reply, why);
}

HostWindow* findWindow(HWND hwnd) {
    Guard guard(tableLock);
    WindowEntry* entry = findEntry(hwnd);
    return entry ? entry->window.get() : nullptr;
}

HostWindow* createWindowEntry(HWND hwnd) {
    Owned<HostWindow> window(heapNew<HostWindow>(hwnd));
    // Declared before the guard and so destroyed after it: an object replaced under the same HWND
    // is torn down with the table unlocked. For a new entry it stays empty.
    Owned<HostWindow> replaced;
    Guard guard(tableLock);
    WindowEntry* entry = findEntry(hwnd);
    if (!entry) {
        WindowEntry added;
        added.hwnd = hwnd;
        entry = &table.push(std::move(added));
    }
    replaced = std::move(entry->window);
    entry->window = std::move(window);
    return entry->window.get();
}

void removeWindowEntry(HWND hwnd) {
    // Outlives the guard, so the object's destructor runs after the table is unlocked.
    Owned<HostWindow> gone;
    Guard guard(tableLock);
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].hwnd != hwnd) continue;
        gone = std::move(table[i].window);
        table.removeUnordered(i);
        break;
    }
}

LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The window's object travels in the window's own extra bytes: no lookup per message.
    auto* window = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(hwnd, 0));
    // Messages sent during CreateWindowExA, before the pointer is stored, and any after
    // WM_NCDESTROY has cleared it get default handling.
    if (!window) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        // The sender blocks in SendMessageA, which keeps its exchange alive. The 1 tells it the
        // call was carried out; FPCCallFunctionA takes 0 as not delivered and returns E_FAIL.
        case WM_HOST_CALLFUNCTION: window->callFunction(*reinterpret_cast<CallExchange*>(lParam)); return 1;
        case WM_SIZE: window->fitControl(); break;
        case WM_SETFOCUS:
            if (HWND control = window->controlWindow()) {
                SetFocus(control);
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            if (window->controlWindow()) return 1;  // the control covers the whole client area
            break;
        case WM_DESTROY:
            // Nothing of the control may run once the window is gone and the library unloaded.
            window->teardown();
            break;
        case WM_NCDESTROY: {
            LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
            // The slot is cleared before the entry goes, because removing the entry deletes the
            // object it points to.
            SetWindowLongPtrA(hwnd, 0, 0);
            removeWindowEntry(hwnd);
            return result;
        }
        default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace flashhost
