#include "installer/finboxwindow.h"

#include <cstdint>

#include "base/digits.h"
#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "external/externalinterfaceserializer.h"
#include "external/proxy/namespaceresolver.h"
#include "installer/finboxdynamic.h"
#include "ui/dpi.h"
#include "ui/layout/dpiscale.h"
#include "vantor/vantornamespace.h"
#include "win32/com.h"
#include "win32/errortext.h"

namespace installer {
namespace {

std::string decimal(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// The control's own words for why it refused the movie (its COM error information), else the code's text.
std::string loadFailureReason(HRESULT result) {
    win32::ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description))) {
            win32::UniqueBstr owner(description);
            std::string text = win32::fromBstr(description);
            if (!text.empty()) return text;
        }
    }
    std::string text = win32::errorText(static_cast<unsigned long>(result));
    return "error " + zu::hexCode(static_cast<std::uint32_t>(result)) + (text.empty() ? "" : ": " + text);
}

// Calls that may wait for the window's thread before their callers are held back, and how many it
// makes per wake-up before letting its other messages through.
constexpr size_t kQueuedCallLimit = 4096;
constexpr size_t kCallsPerWakeUp = 256;
// While calls keep coming the window's thread looks for more this often instead of being woken for each
// (a wake-up costs the caller a posted message and this thread a trip through its queue).
constexpr UINT kDeliveryTimer = 0x5643;
constexpr UINT kDeliveryLingerMs = 5;

}  // namespace

// The window's object travels in its user data, which the library leaves to the program: every message and
// every call into the library reads it, so it must cost no lookup.
FinboxWindow* FinboxWindow::lookup(HWND hwnd) {
    return reinterpret_cast<FinboxWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

FinboxWindow::FinboxWindow(const finboxdynamic::Library& library, const std::string& movie, const std::string& title,
                           int width, int height, const std::string& iconName)
    : library(library), queuedCalls(kQueuedCallLimit) {
    deliverMessage = RegisterWindowMessageA("VelvinDeliverMovieCalls");
    const unsigned madeForDpi = createWindow(title, width, height);
    replaceWindowProc();
    loadMovie(movie);
    HANDLE icon =
        LoadImageA(GetModuleHandleA(nullptr), iconName.c_str(), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_LOADTRANSPARENT);
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    showCentred(width, height, madeForDpi);
}

unsigned FinboxWindow::createWindow(const std::string& title, int width, int height) {
    const finboxdynamic::EntryPoints& fpc = library.entryPoints();
    finbox::HFPC control = fpc.FPC_LoadRegisteredOCX();
    // The size is designed at 96 DPI: scaled for the monitor at (0, 0), where the window is made, and
    // again in showCentred should the window itself report another DPI.
    const unsigned expectedDpi = ui::dpiAtPoint(POINT{0, 0});
    hwnd = fpc.FPC_CreateWindowA(control, finbox::kFlashWindowExStyle, title.c_str(), finbox::kFlashWindowStyle, 0, 0,
                                 ui::scaleForDpi(width, expectedDpi), ui::scaleForDpi(height, expectedDpi), nullptr,
                                 nullptr, nullptr, nullptr);
    // Without its window the program would wait for a close that can never come.
    if (!hwnd) throw zu::Exception("Unable to create the Flash window");
    fpc.FPCSetEventListener(hwnd, &FinboxWindow::flashEventListener, 0);
    windowThread = GetWindowThreadProcessId(hwnd, nullptr);

    zu::logger::info("Appwindow HWND: " + decimal(hwnd));
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    moving = false;
    return expectedDpi;
}

void FinboxWindow::replaceWindowProc() {
    zu::logger::info("About to setup WinProc");
    // The previous procedure is known before the first message can reach the new one.
    previousWindowProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FinboxWindow::finboxWindowProc));
    zu::logger::info("OldWinProcPtr: " + decimal(reinterpret_cast<void*>(previousWindowProc)));
    zu::logger::info("Finished setting up WinProc");
}

void FinboxWindow::loadMovie(const std::string& movie) {
    const finboxdynamic::EntryPoints& fpc = library.entryPoints();
    const HRESULT loaded = fpc.FPC_LoadMovieA(hwnd, 0, movie.c_str());
    if (FAILED(loaded)) {
        // An inert window would wait for a close that only the user could give, with nothing to explain it.
        const std::string reason = loadFailureReason(loaded);
        zu::logger::info("The movie could not be loaded: " + movie + ": " + reason);
        destroyWindow();
        throw zu::ZUException(std::make_exception_ptr(zu::Exception(reason)),
                              "The installer movie could not be loaded from " + movie);
    }
    fpc.FPC_PutAllowScriptAccessA(hwnd, "always");
}

void FinboxWindow::showCentred(int width, int height, unsigned madeForDpi) {
    int scaledWidth = ui::scaleForDpi(width, madeForDpi);
    int scaledHeight = ui::scaleForDpi(height, madeForDpi);
    if (const unsigned dpi = ui::dpiOfWindow(hwnd); dpi != madeForDpi) {
        scaledWidth = ui::scaleForDpi(width, dpi);
        scaledHeight = ui::scaleForDpi(height, dpi);
        SetWindowPos(hwnd, nullptr, 0, 0, scaledWidth, scaledHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    zu::logger::info("{}, {}, {}, {}, ", desktop.left, desktop.right, desktop.top, desktop.bottom);
    SetWindowPos(hwnd, HWND_TOP, (desktop.right - scaledWidth) / 2, (desktop.bottom - scaledHeight) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOOWNERZORDER);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
}

void FinboxWindow::setApplication(zu::application::IZUApplication* app) { application = app; }

zu::application::IZUApplication* FinboxWindow::getApplication() { return application; }

zu::application::IApplicationWindow* FinboxWindow::getWindow() { return this; }

bool FinboxWindow::prepareCall(const std::string& functionName, const std::vector<external::Variant>& arguments,
                               std::string& request) {
    zu::logger::info("In DoCallback for FINBOX code");
    // The movie is gone: the call reaches nobody, and the library may not be asked about a dead window.
    if (destroyed) return false;
    request = external::buildInvoke(functionName, arguments);
    zu::logger::info(request);
    // Closing is allowed again before the movie hears of the completion: once it has, it may start a
    // meta-install at once, and a late re-enable from this thread would undo that one's guard.
    if (functionName == "OnComplete" && !arguments.empty()) {
        const std::string* first = arguments.front().peek<std::string>();
        if (first && *first == "Installed") setCloseMenuEnabled(true);
    }
    return true;
}

std::string FinboxWindow::callMovie(const std::string& request) {
    char buffer[finbox::kCallBufferSize] = {};
    DWORD length = finbox::kCallBufferSize - 1;
    library.entryPoints().FPCCallFunctionA(hwnd, request.c_str(), buffer, &length);
    // The reported length counts the terminator; never read past the buffer whatever it says.
    size_t replyLength = length == 0 ? 0 : std::min<size_t>(length - 1, finbox::kCallBufferSize - 1);
    return std::string(buffer, replyLength);
}

void FinboxWindow::queueCall(std::string request, std::shared_ptr<MovieCallQueue::Reply> reply) {
    const bool waits = reply != nullptr;
    MovieCallQueue::Added added = queuedCalls.add({std::move(request), std::move(reply)});
    // A caller waiting for its reply is not left to the timer.
    if (added == MovieCallQueue::Added::Closed || (added == MovieCallQueue::Added::Queued && !waits)) return;
    // A window that cannot be woken any more takes no calls: nobody may wait for one forever.
    if (!PostMessageA(hwnd, deliverMessage, 0, 0)) queuedCalls.close();
}

size_t FinboxWindow::deliverQueued(size_t most, bool& more) {
    std::vector<MovieCallQueue::Call> batch = queuedCalls.take(most, more);
    for (MovieCallQueue::Call& call : batch) {
        if (destroyed) break;
        std::string reply = callMovie(call.request);
        if (call.reply) call.reply->text = std::move(reply);
    }
    queuedCalls.answered(batch);
    return batch.size();
}

void FinboxWindow::deliverAll() {
    bool more = true;
    while (more)
        deliverQueued(kQueuedCallLimit, more);
}

void FinboxWindow::onDeliveryWakeUp() {
    bool more = false;
    size_t delivered = deliverQueued(kCallsPerWakeUp, more);
    if (more) {
        // The rest after this thread's other messages.
        PostMessageA(hwnd, deliverMessage, 0, 0);
    } else if (delivered > 0) {
        SetTimer(hwnd, kDeliveryTimer, kDeliveryLingerMs, nullptr);
    } else if (queuedCalls.settle()) {
        KillTimer(hwnd, kDeliveryTimer);
    }
}

external::Variant FinboxWindow::doCallback(const std::string& functionName,
                                           const std::vector<external::Variant>& arguments) {
    std::string request;
    if (!prepareCall(functionName, arguments, request)) return external::Variant();
    if (onWindowThread()) {
        // Calls handed over earlier go first.
        deliverAll();
        return external::Variant(callMovie(request));
    }
    auto reply = std::make_shared<MovieCallQueue::Reply>();
    queueCall(std::move(request), reply);
    return external::Variant(queuedCalls.waitFor(*reply));
}

void FinboxWindow::postCallback(const std::string& functionName, const std::vector<external::Variant>& arguments) {
    std::string request;
    if (!prepareCall(functionName, arguments, request)) return;
    if (onWindowThread()) {
        deliverAll();
        callMovie(request);
        return;
    }
    queueCall(std::move(request), nullptr);
}

void FinboxWindow::startMove() {
    moving = true;
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT cursor{};
    GetCursorPos(&cursor);
    dragOffsetX = cursor.x - r.left;
    dragOffsetY = cursor.y - r.top;
    SetCapture(hwnd);
}

void FinboxWindow::stopMove() {
    moving = false;
    ReleaseCapture();
}

void FinboxWindow::onMouseMove(int x, int y, WPARAM keys) {
    if (moving && keys == MK_LBUTTON) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        SetWindowPos(hwnd, HWND_TOP, r.left + x - dragOffsetX, r.top + y - dragOffsetY, 0, 0,
                     SWP_NOSIZE | SWP_NOOWNERZORDER);
    } else {
        moving = false;
        ReleaseCapture();
    }
}

void FinboxWindow::onLeftButtonUp() {
    if (moving) {
        moving = false;
        ReleaseCapture();
    }
}

void FinboxWindow::setCloseMenuEnabled(bool enable) {
    closeMenuEnabled = enable;
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (!menu) return;
    MENUITEMINFOA item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_STATE;
    GetMenuItemInfoA(menu, SC_CLOSE, FALSE, &item);
    if (enable) {
        zu::logger::info("Enabling the close menu");
        item.fState &= ~MFS_GRAYED;
    } else {
        zu::logger::info("Disabling the close menu");
        item.fState |= MFS_GRAYED;
    }
    SetMenuItemInfoA(menu, SC_CLOSE, FALSE, &item);
    DrawMenuBar(hwnd);
}

bool FinboxWindow::isCloseMenuEnabled() { return closeMenuEnabled; }

void FinboxWindow::destroyWindow() {
    destroyed = true;
    queuedCalls.close();
    if (hwnd && lookup(hwnd) == this) DestroyWindow(hwnd);
}

FinboxWindow::~FinboxWindow() {
    if (!destroyed) destroyWindow();
}

LRESULT CALLBACK FinboxWindow::finboxWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    FinboxWindow* window = lookup(hwnd);
    if (window && (message == window->deliverMessage || (message == WM_TIMER && wParam == kDeliveryTimer))) {
        window->onDeliveryWakeUp();
        return 0;
    }
    if (window) {
        switch (message) {
            case WM_MOUSEMOVE:
                window->onMouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam);
                break;
            case WM_LBUTTONUP: window->onLeftButtonUp(); break;
            case WM_DPICHANGED:
                // On a monitor of another DPI: take the size Windows suggests (the old one scaled), then
                // let the control lay out its own contents.
                if (const RECT* suggested = reinterpret_cast<const RECT*>(lParam)) {
                    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
                }
                break;
            case WM_CLOSE:
                if (window->isCloseMenuEnabled()) {
                    zu::logger::info("Alt+F4 used ... application exiting");
                    PostQuitMessage(0);
                } else {
                    zu::logger::info("Alt+F4 used during install ... ignoring");
                    return 0;
                }
                break;
            case WM_NCDESTROY: {
                // The window's last message: the object lets go of it, and it of the object.
                WNDPROC previous = window->previousWindowProc;
                SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
                SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                return CallWindowProcA(previous, hwnd, message, wParam, lParam);
            }
            default: break;
        }
    }
    if (!window) return DefWindowProcA(hwnd, message, wParam, lParam);
    return CallWindowProcA(window->previousWindowProc, hwnd, message, wParam, lParam);
}

void WINAPI FinboxWindow::flashEventListener(HWND hwnd, LPARAM, NMHDR* header) {
    FinboxWindow* window = lookup(hwnd);
    if (!window || !header) return;
    if (header->code == finbox::FPCN_FLASHCALL) {
        window->onFlashCall(reinterpret_cast<finbox::SFPCFlashCallInfoStructA*>(header)->request);
    } else if (header->code == finbox::FPCN_FSCOMMAND) {
        window->onFSCommand(reinterpret_cast<finbox::SFPCFSCommandInfoStructA*>(header)->command);
    }
}

void FinboxWindow::onFlashCall(const char* requestText) {
    std::string request = requestText ? requestText : "";
    zu::logger::info("Got a Flash Call");
    zu::logger::info(request);
    std::string reply;
    try {
        external::ExternalInterfaceCall call = external::parseCall(request);
        zu::logger::info(call.toString());
        if (call.getName() == kMetaInstallFunction) setCloseMenuEnabled(false);
        zu::application::IZUApplication* app = application;
        if (!app) throw zu::Exception("no application registered");
        vantor::VantorNamespace root(*app);
        auto path = external::NamespaceResolver::splitName(call.getName());
        reply = external::serializeValue(root.resolve(path, call.getArguments()));
    } catch (const std::exception& e) {
        // A request that cannot be decoded gets the empty value, like any failed call.
        zu::logger::logFailure(zu::logger::INFO, "Unable to answer the Flash Call", std::current_exception());
        reply = external::serializeValue(external::Variant());
    }
    library.entryPoints().FPCSetReturnValueA(hwnd, reply.c_str());
}

void FinboxWindow::onFSCommand(const char* commandText) {
    std::string command = commandText ? commandText : "";
    zu::logger::info("Got an FSCommand");
    if (command == "quit" || command == "QUIT") {
        zu::logger::info("Got a Quit Command");
        PostQuitMessage(0);
    }
}

}  // namespace installer
