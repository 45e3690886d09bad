// The library's entry points: an OLE container for the registered Flash control. Each window hosts one
// control, in place over its client area; the control's ExternalInterface calls and FSCommands reach
// the program's listener as notifications, and the program's calls reach the control through its
// dispatch interface. Texts cross as UTF-8 (widetext.h).
#include <windows.h>

#include "abi/finboxapi.h"
#include "classobject.h"
#include "comref.h"
#include "controlclass.h"
#include "hostwindow.h"
#include "widetext.h"

using namespace finbox;

namespace {

constexpr char kWindowClass[] = "VelvinFlashHostWindow";

HMODULE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&thisModule), &module);
    return module;
}

bool registerWindowClass() {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = flashhost::hostWindowProc;
    wc.cbWndExtra = sizeof(flashhost::HostWindow*);
    wc.hInstance = thisModule();
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI FPCIsFlashInstalled() { return flashhost::controlInstalled(); }

__declspec(dllexport) DWORD WINAPI GetInstalledFlashVersion() { return flashhost::controlVersion(); }

__declspec(dllexport) HFPC WINAPI FPC_LoadRegisteredOCX() { return flashhost::loadClassObject(); }

__declspec(dllexport) HWND WINAPI
    FPC_CreateWindowA(HFPC control, DWORD exStyle, LPCSTR title, DWORD style, int x, int y, int width, int height,
                      HWND parent, HMENU menu, HINSTANCE, LPVOID param) {
    flashhost::ComRef<IClassFactory> factory;
    *factory.put() = flashhost::takeClassObject(control);
    if (!factory || !registerWindowClass()) return nullptr;
    // The library's own style bit means nothing to Windows; the control's window is never painted over.
    DWORD windowStyle = (style & ~kFlashWindowLibraryBit) | WS_CLIPCHILDREN;
    HWND hwnd = CreateWindowExA(exStyle, kWindowClass, title, windowStyle, x, y, width, height, parent, menu,
                                thisModule(), param);
    if (!hwnd) return nullptr;
    flashhost::HostWindow* window = flashhost::createWindowEntry(hwnd);
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(window));
    // A layered window shows nothing until its opacity is set.
    if (exStyle & WS_EX_LAYERED) SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
    if (FAILED(window->embed(factory.get()))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

// This and the calls below until FPCCallFunctionA touch the window's own state and control, which belong
// to the window's thread (the program makes every call there; a listener call runs there too). They take
// no lock: only the table lookup is shared between threads, and findWindow locks that.
__declspec(dllexport) HRESULT WINAPI FPCSetEventListener(HWND hwnd, FlashEventListener listener, LPARAM user) {
    flashhost::HostWindow* window = flashhost::findWindow(hwnd);
    if (!window) return E_INVALIDARG;
    window->listener = listener;
    window->listenerUser = user;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI FPC_LoadMovieA(HWND hwnd, int layer, LPCSTR movie) {
    flashhost::HostWindow* window = flashhost::findWindow(hwnd);
    if (!window || !movie) return E_INVALIDARG;
    return window->loadMovie(layer, movie);
}

__declspec(dllexport) HRESULT WINAPI FPC_PutAllowScriptAccessA(HWND hwnd, LPCSTR access) {
    flashhost::HostWindow* window = flashhost::findWindow(hwnd);
    if (!window || !access) return E_INVALIDARG;
    return window->putAllowScriptAccess(access);
}

// Inside the listener of a FlashCall: the reply becomes the movie's call result.
__declspec(dllexport) HRESULT WINAPI FPCSetReturnValueA(HWND hwnd, LPCSTR reply) {
    flashhost::HostWindow* window = flashhost::findWindow(hwnd);
    if (!window || !reply) return E_INVALIDARG;
    return window->setReturnValue(reply);
}

// Callable from any thread: the control lives in the window thread's apartment, so the call is carried
// out there and this returns once the movie's function has.
__declspec(dllexport) HRESULT WINAPI FPCCallFunctionA(HWND hwnd, LPCSTR request, LPSTR reply, DWORD* length) {
    flashhost::HostWindow* window = flashhost::findWindow(hwnd);
    if (!window || !request) return E_INVALIDARG;
    flashhost::CallExchange exchange;
    exchange.request = request;
    if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId())
        window->callFunction(exchange);
    else if (!SendMessageA(hwnd, flashhost::WM_HOST_CALLFUNCTION, 0, reinterpret_cast<LPARAM>(&exchange)))
        return E_FAIL;
    flashhost::copyReply(exchange.reply, reply, length);
    return exchange.result;
}

// A pure virtual call can only be a bug; without the C++ runtime it ends the process at once.
void __cxa_pure_virtual() { RaiseException(EXCEPTION_NONCONTINUABLE_EXCEPTION, EXCEPTION_NONCONTINUABLE, 0, nullptr); }

}  // extern "C"
