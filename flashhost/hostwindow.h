#pragma once
// One window of the library: the top-level window the program gets from FPC_CreateWindowA, the control
// in-place active in it, the program's listener, and the sites the control talks to. Everything that
// touches the control runs on the window's own thread (the control lives in that thread's apartment).
#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>

#include "abi/finboxapi.h"
#include "comref.h"
#include "controldispatch.h"
#include "sites.h"
#include "text.h"

namespace flashhost {

// A call into the movie made by another thread, carried out on the window's thread.
inline constexpr UINT WM_HOST_CALLFUNCTION = WM_APP + 0x303;  // lParam: CallExchange*

struct CallExchange {
    Text request;
    Text reply;
    HRESULT result = E_FAIL;
};

class HostWindow {
public:
    explicit HostWindow(HWND hwnd);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    const HWND hwnd;
    finbox::FlashEventListener listener = nullptr;
    LPARAM listenerUser = 0;
    bool inPlaceActive = false;

    // Creates the control from its class object, gives it its site, connects its events and activates it
    // in place over the client area. On a failure everything done so far is undone.
    HRESULT embed(IClassFactory* factory);
    // Unadvise, deactivate, close, drop the site, release: after it the control holds nothing of ours.
    void teardown();

    // Moves the control's window over `position` (client coordinates), and keeps it there.
    void placeControl(const RECT& position);
    void fitControl();
    // The control's own window, if it has one; keyboard focus goes there.
    HWND controlWindow() const;

    // Window thread: the control's events, handed to the program's listener.
    void deliverFlashCall(const Text& request);
    void deliverFSCommand(const Text& command, const Text& args);

    HRESULT loadMovie(int layer, const Text& movie);
    HRESULT putAllowScriptAccess(const Text& access);
    HRESULT setReturnValue(const Text& reply);
    // Window thread.
    void callFunction(CallExchange& exchange);

    ClientSite site{*this};
    Frame frame{*this};
    EventSink sink{*this};

private:
    void connectEvents();
    // Makes `why` the COM error information the program reads after a failed call.
    static HRESULT reportFailure(HRESULT result, const Text& why);

    ComRef<IClassFactory> factory_;
    ComRef<IOleObject> object_;
    ComRef<IOleInPlaceObject> inPlace_;
    ComRef<IConnectionPoint> events_;
    DWORD eventsCookie_ = 0;
    ControlDispatch dispatch_;
};

// The process-wide table of the library's windows. Entries are added and removed on the windows' own
// threads; FPCCallFunctionA reads it from any thread, so it is locked.
HostWindow* findWindow(HWND hwnd);
HostWindow* createWindowEntry(HWND hwnd);
void removeWindowEntry(HWND hwnd);

LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace flashhost
