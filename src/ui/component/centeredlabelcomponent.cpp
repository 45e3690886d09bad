#include "ui/component/centeredlabelcomponent.h"

#include <utility>

namespace ui {

CenteredLabelComponent::CenteredLabelComponent() {
    className = L"STATIC";
    addStyle(SS_CENTER);
}

CenteredLabelComponent::~CenteredLabelComponent() {
    if (font && handle && IsWindow(handle)) SendMessageW(handle, WM_SETFONT, 0, FALSE);
}

void CenteredLabelComponent::setFont(win32::UniqueFont newFont) {
    // The control only borrows the font: switch it over before the old one is deleted.
    if (handle) SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(newFont.get()), TRUE);
    font = std::move(newFont);
}

}  // namespace ui
