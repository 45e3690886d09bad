#include "ui/component/basecomponent.h"

#include "base/logger.h"
#include "win32/errortext.h"

namespace ui {

BaseComponent::BaseComponent() : instance(GetModuleHandleW(nullptr)) {}

HWND BaseComponent::getHandle() const { return handle; }

void BaseComponent::setPosition(int newX, int newY) {
    x = newX;
    y = newY;
}

void BaseComponent::setTitle(const std::wstring& newTitle) { title = newTitle; }

void BaseComponent::setSize(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
}

void BaseComponent::addStyle(DWORD bits) { style |= bits; }

void BaseComponent::setParent(HWND newParent) { parent = newParent; }

HWND BaseComponent::create() {
    // WS_CHILD requires a parent, so setParent has to come before this call.
    return created(CreateWindowExW(0, className.c_str(), nullptr, style | WS_CHILD | WS_VISIBLE, x, y, width, height,
                                   parent, nullptr, instance, nullptr));
}

HWND BaseComponent::created(HWND window) {
    handle = window;
    if (!window)
        win32::logLastError(zu::logger::ERROR_, "Creating the component failed");
    else
        zu::logger::info("Component created successfully");
    return window;
}

void BaseComponent::destroy() { DestroyWindow(handle); }

void BaseComponent::setText(const std::wstring& text) { SetWindowTextW(handle, text.c_str()); }

// With no parent, a 300 x 100 component on a 1920 x 1080 desktop gets (810, 490).
POINT BaseComponent::centeredPosition() const {
    RECT r{};
    GetWindowRect(parent ? parent : GetDesktopWindow(), &r);
    // Integer division truncates towards zero, as the placement rule asks.
    return POINT{(r.right - width) / 2, (r.bottom - height) / 2};
}

void BaseComponent::center() {
    RECT r{};
    GetWindowRect(parent ? parent : GetDesktopWindow(), &r);
    zu::logger::info("{}, {}, {}, {}, ", r.left, r.right, r.top, r.bottom);
    const POINT p = centeredPosition();
    setPosition(p.x, p.y);
    // SWP_NOSIZE makes the two zeros ignored, while HWND_TOP also raises the window among its
    // siblings.
    if (handle) SetWindowPos(handle, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOOWNERZORDER);
}

void BaseComponent::moveWindow(int newX, int newY, int newWidth, int newHeight) {
    setPosition(newX, newY);
    setSize(newWidth, newHeight);
    // Unlike center, this keeps the stacking order and does not activate the window.
    if (handle) SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace ui
