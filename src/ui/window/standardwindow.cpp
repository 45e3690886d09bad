#include "ui/window/standardwindow.h"

#include <utility>

#include "base/logger.h"

namespace ui {
namespace {

LRESULT CALLBACK standardWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CTLCOLORSTATIC: {
            // Static controls default to the dialog face colour; the label sits on the window's own.
            HDC dc = reinterpret_cast<HDC>(wParam);
            // This colours only the cells behind the characters; the brush returned below fills
            // the rest, so both must use the same colour. It is a system brush and must not be
            // deleted.
            SetBkColor(dc, GetSysColor(kStandardWindowColor));
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(kStandardWindowColor));
        }
        case WM_DPICHANGED: {
            auto* window = reinterpret_cast<StandardWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            // The pointer is null until create() has stored it and again after the destructor; the
            // message then gets default handling.
            if (window && lParam) {
                window->onDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
                return 0;
            }
            break;
        }
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

StandardWindow::StandardWindow() {
    className = kStandardWindowClass;
    zu::logger::info("Registering window");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(WNDCLASSEXW);
    wc.style = CS_VREDRAW | CS_HREDRAW;
    wc.lpfnWndProc = standardWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour given in place of a brush is passed as its index plus one, so that index 0
    // is not taken for a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(kStandardWindowColor + 1));
    wc.lpszClassName = className.c_str();
    classAtom = RegisterClassExW(&wc);
    if (!classAtom) {
        // Registering the same class again (a second status window) is not a failure: the class the
        // first registration made is identical.
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof(existing);
        // The error code must be read before another API call can overwrite it.
        if (GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
            classAtom = static_cast<ATOM>(GetClassInfoExW(instance, className.c_str(), &existing));
        if (!classAtom) MessageBoxW(nullptr, L"Window registration failed", L"Error", MB_ICONEXCLAMATION);
    }
}

StandardWindow::~StandardWindow() {
    if (handle && IsWindow(handle)) SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
}

HWND StandardWindow::create() {
    HWND window = created(CreateWindowExW(0, MAKEINTATOM(classAtom), title.c_str(), kStandardWindowStyle & ~WS_VISIBLE,
                                          x, y, width, height, nullptr, nullptr, instance, nullptr));
    // The procedure finds this object again when the DPI changes.
    if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return window;
}

void StandardWindow::show() {
    zu::logger::info("Showing window");
    ShowWindow(handle, SW_SHOW);
    zu::logger::info("Updating window");
    // Sends any pending paint straight to the procedure, so the window is drawn even if the thread
    // is busy afterwards.
    UpdateWindow(handle);
    zu::logger::info("Window Creation complete");
}

void StandardWindow::setDpiChangedHandler(DpiChangedHandler handler) { dpiChanged = std::move(handler); }

void StandardWindow::onDpiChanged(unsigned dpi, const RECT& suggested) {
    // The rectangle becomes a position and a size: left 100 and right 700 give a width of 600. It
    // is applied before the handler runs, so the handler's layout can read the new bounds.
    moveWindow(suggested.left, suggested.top, suggested.right - suggested.left, suggested.bottom - suggested.top);
    if (dpiChanged) dpiChanged(dpi);
}

}  // namespace ui
