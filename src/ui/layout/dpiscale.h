#pragma once
// Lengths the windows are designed in (pixels at 96 DPI, 100 %) turned into physical pixels at a
// monitor's DPI. Pure: also built natively.
namespace ui {

inline constexpr unsigned kDefaultDpi = 96;

// value * dpi / 96, rounded half away from zero as MulDiv does, so a layout scaled here matches one
// scaled by Windows itself (the suggested rectangle of WM_DPICHANGED). At 96 every value is unchanged.
int scaleForDpi(int value, unsigned dpi);

}  // namespace ui
