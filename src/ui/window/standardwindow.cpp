#include "ui/window/standardwindow.h"

#include "zu/logger.h"

namespace ui {
namespace {
LRESULT CALLBACK standardWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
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
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = className.c_str();
    classAtom = RegisterClassExW(&wc);
    if (!classAtom) {
        // Registering the same class again (a second status window) is not a failure: the class the
        // first registration made is identical.
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof(existing);
        if (GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
            classAtom = static_cast<ATOM>(GetClassInfoExW(instance, className.c_str(), &existing));
        if (!classAtom) MessageBoxW(nullptr, L"Window registration failed", L"Error", MB_ICONEXCLAMATION);
    }
}

HWND StandardWindow::create() {
    return created(CreateWindowExW(0, MAKEINTATOM(classAtom), title.c_str(), kStandardWindowStyle, x, y, width,
                                   height, nullptr, nullptr, instance, nullptr));
}

void StandardWindow::show() {
    zu::logger::info("Showing window");
    ShowWindow(handle, SW_SHOW);
    zu::logger::info("Updating window");
    UpdateWindow(handle);
    zu::logger::info("Window Creation complete");
}

}  // namespace ui
