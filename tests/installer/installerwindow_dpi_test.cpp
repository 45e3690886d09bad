// The status window at the DPI the Wine prefix is set to, in a process that carries the program's own
// manifest (so it is DPI aware as the program is). tests/e2e/dpi.py sets the prefix's DPI before this
// process starts and says which in VELVIN_EXPECTED_DPI; the prefix's desktop is 1024 x 768.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "installer/installerwindow.h"
#include "ui/dpi.h"

namespace {

// Measures the status window, its label and its bar through plain Win32 calls and compares them
// with the 96 DPI design figures scaled to the prefix's DPI. Each test gets a fresh window from
// the fixture, which also closes it afterwards. The expected DPI comes from the environment and
// falls back to 96 when the variable is unset, so a run without it checks the unscaled design.
unsigned expectedDpi() {
    const char* text = std::getenv("VELVIN_EXPECTED_DPI");
    return text ? static_cast<unsigned>(std::atoi(text)) : 96;
}

// MulDiv rounds to the nearest integer instead of truncating: at 144 DPI a margin of 5 is 7.5 and
// becomes 8, and the width 520 becomes 780.
int scaled(int value) { return MulDiv(value, static_cast<int>(expectedDpi()), 96); }

RECT windowRect(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

RECT clientRect(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return r;
}

// A child's rectangle in its parent's client coordinates.
RECT childRect(HWND child) {
    RECT r = windowRect(child);
    // A null source window means screen coordinates. The count of 2 treats the RECT as its two
    // corner points, so both are moved.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class StatusWindowAtDpi : public testing::Test {
protected:
    void TearDown() override {
        window.stopProgress();
        // Sent, not posted, so the close has been handled before the window member is destroyed
        // and the next test builds its own.
        SendMessageW(window.getHandle(), WM_CLOSE, 0, 0);
    }
    installer::InstallerWindow window{L"Initializing Velvin Desktop Installer ...", 300, 300, 520, 420};
};

TEST_F(StatusWindowAtDpi, RunsAtThePrefixDpiAndIsPerMonitorAware) {
    EXPECT_EQ(ui::dpiOfWindow(window.getHandle()), expectedDpi());
    using GetThreadContextFn = HANDLE(WINAPI*)();
    using AwarenessFn = int(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // Both functions are looked up at run time, so the test program still starts where user32
    // lacks them; the assertion below then ends the test before a null pointer is called.
    auto context = reinterpret_cast<GetThreadContextFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    auto awareness = reinterpret_cast<AwarenessFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    ASSERT_TRUE(context && awareness);
    EXPECT_EQ(awareness(context()), 2) << "DPI_AWARENESS_PER_MONITOR_AWARE, from the manifest";
}

TEST_F(StatusWindowAtDpi, ScaledAndCentredOnTheDesktop) {
    RECT desktop = windowRect(GetDesktopWindow());
    // The centring below uses right and bottom as the desktop's width and height, which holds for
    // a desktop whose origin is 0, 0.
    ASSERT_EQ(desktop.right, 1024);
    ASSERT_EQ(desktop.bottom, 768);
    RECT r = windowRect(window.getHandle());
    const int width = r.right - r.left, height = r.bottom - r.top;
    EXPECT_EQ(width, scaled(520));
    // Away from 96 DPI the height has only a lower bound, while the width must match exactly.
    EXPECT_GE(height, scaled(100));
    EXPECT_EQ(r.left, (desktop.right - width) / 2);
    EXPECT_EQ(r.top, (desktop.bottom - height) / 2);
    if (expectedDpi() == 96) {
        // The design size, unchanged.
        EXPECT_EQ(r.left, 252);
        EXPECT_EQ(r.top, 334);
        EXPECT_EQ(height, 100);
    }
}

TEST_F(StatusWindowAtDpi, EveryStatusTextFitsItsLabel) {
    HWND label = window.getLabel().getHandle();
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    const RECT client = clientRect(label);
    HDC dc = GetDC(label);
    // A fresh DC carries the default font, so the label's own must be selected or the extents
    // would describe other text.
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // A readable size at this DPI: at least 8 points.
    EXPECT_GE(metrics.tmHeight - metrics.tmInternalLeading, MulDiv(8, static_cast<int>(expectedDpi()), 72));
    for (const wchar_t* text : {L"Installing Flash", L"Downloading the installer swf", L"Writing the Flash trust file",
                                L"Launching installer", L"Initializing Velvin Desktop Installer ..."}) {
        window.setStatus(text);
        wchar_t shown[128] = {};
        // Read back from the control, so what is measured is the text the label really holds.
        GetWindowTextW(label, shown, 128);
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, shown, lstrlenW(shown), &extent));
        EXPECT_LE(extent.cx, client.right) << "width of \"" << testing::PrintToString(std::wstring(shown)) << "\"";
        EXPECT_LE(extent.cy, client.bottom) << "height of a line, " << expectedDpi() << " DPI";
        EXPECT_GT(extent.cy, 0);
    }
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
}

TEST_F(StatusWindowAtDpi, BarBelowTheLabelInsideTheWindow) {
    const RECT client = clientRect(window.getHandle());
    const RECT label = childRect(window.getLabel().getHandle());
    const RECT bar = childRect(window.getProgress().getHandle());
    EXPECT_EQ(label.left, scaled(5));
    EXPECT_EQ(label.top, scaled(5));
    // The margins are scaled on their own and then subtracted. At 144 DPI that is 780 - 2 * 8 =
    // 764, where scaling the design width 510 directly would give 765.
    EXPECT_EQ(label.right - label.left, scaled(520) - 2 * scaled(5));
    EXPECT_EQ(bar.left, scaled(520) / 2 - scaled(200) / 2) << "centred in the window";
    EXPECT_EQ(bar.right - bar.left, scaled(200));
    EXPECT_EQ(bar.bottom - bar.top, scaled(20));
    EXPECT_GT(bar.top, label.bottom);
    EXPECT_LE(bar.bottom, client.bottom) << "the bar is not cut by the window's bottom";
}

}  // namespace
