#pragma once
// A top-level window with a window class of its own (registered at construction). It is a plain
// captioned popup: no system menu, so no close button. Its procedure paints static text on the
// window's own background and, when the window moves to a monitor of another DPI, takes the size
// Windows suggests and lets its owner lay the contents out again; every other message goes to
// DefWindowProcW.
#include <functional>

#include "ui/component/basecomponent.h"

namespace ui {

inline constexpr wchar_t kStandardWindowClass[] = L"ZU Installer Progress Window";
inline constexpr DWORD kStandardWindowStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION;  // 0x90C00000
// The class background; static controls on the window are painted in it too.
inline constexpr int kStandardWindowColor = COLOR_WINDOW;

class StandardWindow : public BaseComponent {
public:
    using DpiChangedHandler = std::function<void(unsigned dpi)>;

    StandardWindow();
    // A window that outlives this object no longer finds it.
    ~StandardWindow() override;

    // Made hidden, so that its owner can still correct its place and size before anyone sees it; it
    // has the style kStandardWindowStyle once shown.
    HWND create() override;
    virtual void show();

    ATOM getClassAtom() const { return classAtom; }

    // Called on the window's thread after the window has taken the rectangle Windows suggested.
    void setDpiChangedHandler(DpiChangedHandler handler);
    // WM_DPICHANGED: the new DPI and the rectangle Windows suggests for it.
    void onDpiChanged(unsigned dpi, const RECT& suggested);

protected:
    ATOM classAtom = 0;

private:
    DpiChangedHandler dpiChanged;
};

}  // namespace ui
