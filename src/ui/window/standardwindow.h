#pragma once
// A top-level window with a window class of its own (registered at construction). It is a plain
// captioned popup: no system menu, so no close button; its procedure leaves every message to
// DefWindowProcW.
#include "ui/component/basecomponent.h"

namespace ui {

inline constexpr wchar_t kStandardWindowClass[] = L"ZU Installer Progress Window";
inline constexpr DWORD kStandardWindowStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION;  // 0x90C00000

class StandardWindow : public BaseComponent {
public:
    StandardWindow();

    HWND create() override;
    virtual void show();

    ATOM getClassAtom() const { return classAtom; }

protected:
    ATOM classAtom = 0;
};

}  // namespace ui
