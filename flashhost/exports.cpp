// The library's entry points. A stand-in for the vendor's Flash-hosting library: it creates the
// control window, reports the installed control's version from the registry place where the real
// control records it, and plays movie scripts instead of compiled movies.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>

#include "abi/finboxapi.h"
#include "heap.h"
#include "hostwindow.h"
#include "list.h"
#include "movieplayer.h"
#include "moviescript.h"
#include "text.h"
#include "win32/handle.h"

using namespace finbox;
using flashhost::Text;

namespace {

constexpr char kWindowClass[] = "VelvinFlashHostWindow";
// Where the control's installer records the installed version ("10.1.53.64").
constexpr char kControlKey[] = "SOFTWARE\\Macromedia\\FlashPlayerActiveX";
constexpr char kControlVersionValue[] = "Version";

HMODULE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&thisModule), &module);
    return module;
}

// The installed control's version as "major.minor.x.y" (dots or commas); empty when not installed.
Text installedVersionText() {
    win32::UniqueKey key;
    // The control is a 32-bit component: its record lives in the 32-bit registry view.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kControlKey, 0, KEY_READ | KEY_WOW64_32KEY, key.put()) != ERROR_SUCCESS)
        return Text();
    char buffer[128] = {};
    DWORD size = sizeof(buffer) - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(key.get(), kControlVersionValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return Text();
    return Text(buffer);
}

DWORD packedVersion(const Text& text) {
    unsigned parts[4] = {};
    int n = 0;
    const char* p = text.c_str();
    while (*p && n < 4) {
        if (*p < '0' || *p > '9') return 0;
        unsigned v = 0;
        while (*p >= '0' && *p <= '9')
            v = v * 10 + unsigned(*p++ - '0');
        parts[n++] = v;
        if (*p == '.' || *p == ',')
            ++p;
        else if (*p)
            return 0;
    }
    if (n == 0) return 0;
    return ((parts[0] & 0xFF) << 24) | ((parts[1] & 0xFF) << 16) | (parts[2] & 0xFFFF);
}

bool registerWindowClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = flashhost::hostWindowProc;
    wc.hInstance = thisModule();
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kWindowClass;
    registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

Text localPath(const char* movie) {
    Text path = movie;
    if (path.startsWith("file:///")) path.erasePrefix(8);
    return path;
}

void closeFile(FILE* file) noexcept { fclose(file); }
using UniqueFile = win32::Unique<win32::NullTraits<FILE*, closeFile>>;

int registeredControl = 0;

// A COM interface pointer, released at the end of its scope.
template <typename T>
struct Released {
    Released() = default;
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    ~Released() {
        if (p) p->Release();
    }
    T* p = nullptr;
};

// Like the control, says why through COM error information (and shows it in the window).
HRESULT refuseMovie(flashhost::HostWindow& window, const Text& why) {
    window.show(why);
    flashhost::List<wchar_t> description;
    description.resize(why.size() + 1);
    int n = MultiByteToWideChar(CP_UTF8, 0, why.data(), static_cast<int>(why.size()), description.begin(),
                                static_cast<int>(description.size()));
    description.resize(n > 0 ? static_cast<size_t>(n) : 0);
    description.push(L'\0');
    Released<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(&create.p))) {
        create.p->SetDescription(description.begin());
        Released<IErrorInfo> info;
        if (SUCCEEDED(create.p->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info.p))))
            SetErrorInfo(0, info.p);
    }
    return E_FAIL;
}

}  // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI FPCIsFlashInstalled() { return packedVersion(installedVersionText()) != 0; }

__declspec(dllexport) DWORD WINAPI GetInstalledFlashVersion() { return packedVersion(installedVersionText()); }

__declspec(dllexport) HFPC WINAPI FPC_LoadRegisteredOCX() {
    if (!FPCIsFlashInstalled()) return nullptr;
    return reinterpret_cast<HFPC>(&registeredControl);
}

__declspec(dllexport) HWND WINAPI
    FPC_CreateWindowA(HFPC, DWORD exStyle, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                      HMENU menu, HINSTANCE, LPVOID param) {
    if (!registerWindowClass()) return nullptr;
    // The library's own style bit means nothing to Windows.
    DWORD windowStyle = style & ~kFlashWindowLibraryBit;
    HWND hwnd = CreateWindowExA(exStyle, kWindowClass, title, windowStyle, x, y, width, height, parent, menu,
                                thisModule(), param);
    if (!hwnd) return nullptr;
    flashhost::createWindowEntry(hwnd);
    SetTimer(hwnd, flashhost::kRepaintTimer, flashhost::kRepaintMs, nullptr);
    // A layered window shows nothing until its opacity is set.
    if (exStyle & WS_EX_LAYERED) SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
    return hwnd;
}

__declspec(dllexport) HRESULT WINAPI FPCSetEventListener(HWND hwnd, FlashEventListener listener, LPARAM user) {
    flashhost::HostWindow* window = flashhost::findWindow(hwnd);
    if (!window) return E_INVALIDARG;
    window->listener = listener;
    window->listenerUser = user;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI FPC_LoadMovieA(HWND hwnd, int layer, LPCSTR movie) {
    flashhost::HostWindow* window = flashhost::findWindow(hwnd);
    if (!window) return E_INVALIDARG;
    if (window->player) window->player->stop();
    window->player.reset();
    Text path = localPath(movie);
    size_t slash = path.findLastOf("/\\");
    window->movieName = slash == Text::npos ? path : path.part(slash + 1);
    UniqueFile in(fopen(path.c_str(), "rb"));
    if (!in) return refuseMovie(*window, flashhost::join("movie could not be opened: ", path));
    Text text;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, in.get())) > 0;)
        text.append(buffer, got);
    flashhost::List<flashhost::Step> steps;
    Text error;
    if (!flashhost::parseMovieScript(text, steps, error)) return refuseMovie(*window, error.c_str());
    window->player.reset(flashhost::heapNew<flashhost::MoviePlayer>(*window, std::move(steps)));
    window->player->start();
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI FPC_PutAllowScriptAccessA(HWND hwnd, LPCSTR access) {
    flashhost::HostWindow* window = flashhost::findWindow(hwnd);
    if (!window) return E_INVALIDARG;
    window->allowScriptAccess = access;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI FPCSetReturnValueA(HWND hwnd, LPCSTR reply) {
    flashhost::HostWindow* window = flashhost::findWindow(hwnd);
    if (!window) return E_INVALIDARG;
    window->pendingReturn = reply;
    window->hasPendingReturn = true;
    return S_OK;
}

// Callable from any thread: the call is carried out on the window's thread and this returns only
// after the movie has answered.
__declspec(dllexport) HRESULT WINAPI FPCCallFunctionA(HWND hwnd, LPCSTR request, LPSTR reply, DWORD* length) {
    if (!flashhost::findWindow(hwnd) || !request) return E_INVALIDARG;
    flashhost::CallExchange exchange;
    exchange.request = request;
    if (!SendMessageA(hwnd, flashhost::WM_HOST_CALLFUNCTION, 0, reinterpret_cast<LPARAM>(&exchange))) return E_FAIL;
    if (reply && length && *length > 0) {
        size_t room = *length;  // characters the caller's buffer may take, terminator excluded
        size_t n = exchange.reply.size() < room ? exchange.reply.size() : room;
        std::memcpy(reply, exchange.reply.data(), n);
        reply[n] = '\0';
        *length = static_cast<DWORD>(n + 1);
    }
    return S_OK;
}

}  // extern "C"
