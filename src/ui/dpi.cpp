#include "ui/dpi.h"

#include "ui/layout/dpiscale.h"

namespace ui {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI: the DPI the user chose for the monitor

template <typename Fn>
Fn procedure(HMODULE module, const char* name) {
    // The cast checks nothing: Fn must match the export's signature and calling convention
    // exactly. A null module and an unknown name both give null, so callers test only the result.
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

HMODULE user32() { return GetModuleHandleW(L"user32.dll"); }

unsigned dpiOfMonitor(HMONITOR monitor) {
    // shcore is not a KnownDLL: only the System32 copy may be loaded, never one beside the program.
    win32::UniqueModule shcore(LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    // The pointer is usable only while shcore stays loaded, so it is called while the module
    // handle is in scope and is not kept.
    auto getDpiForMonitor = procedure<GetDpiForMonitorFn>(shcore.get(), "GetDpiForMonitor");
    UINT x = 0, y = 0;
    if (monitor && getDpiForMonitor && SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && y > 0) return y;
    return systemDpi();
}

}  // namespace

unsigned systemDpi() {
    win32::WindowDC screen(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? static_cast<unsigned>(dpi) : kDefaultDpi;
}

unsigned dpiOfWindow(HWND window) {
    if (auto getDpiForWindow = procedure<GetDpiForWindowFn>(user32(), "GetDpiForWindow")) {
        // Zero means the window handle was invalid; the monitor lookup below then answers.
        if (UINT dpi = getDpiForWindow(window)) return dpi;
    }
    return dpiOfMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

unsigned dpiAtPoint(POINT point) { return dpiOfMonitor(MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY)); }

win32::UniqueFont messageFont(unsigned dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    auto forDpi = procedure<SystemParametersInfoForDpiFn>(user32(), "SystemParametersInfoForDpi");
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi)) {
        // Without the per-DPI query Windows answers for the system DPI: scale from there.
        if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return {};
        // A negative lfHeight asks for a character height, and MulDiv keeps the sign: -12 at a
        // system DPI of 96 becomes -18 at 144.
        metrics.lfMessageFont.lfHeight =
            MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi()));
    }
    return win32::UniqueFont(CreateFontIndirectW(&metrics.lfMessageFont));
}

int lineHeight(HWND window, HFONT font) {
    win32::WindowDC dc(window);
    if (!dc) return 0;
    win32::SelectedObject selected(dc.get(), font);
    TEXTMETRICW metrics{};
    return GetTextMetricsW(dc.get(), &metrics) ? metrics.tmHeight : 0;
}

}  // namespace ui
