// The status window's components under the real window manager (Wine, 1024x768 virtual desktop).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "base/nativethread.h"
#include "installer/installerwindow.h"
#include "support/logcapture.h"
#include "ui/component/basecomponent.h"
#include "ui/window/standardwindow.h"
#include "win32/handle.h"

namespace {

// left, top, width, height
using Box = std::array<LONG, 4>;

// Screen coordinates, with right and bottom just past the last pixel, so right - left is the full
// width.
RECT windowRect(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

// Position of a child in its parent's client coordinates.
POINT childPosition(HWND child) {
    RECT r = windowRect(child);
    POINT p{r.left, r.top};
    // GetWindowRect answers in screen coordinates, so the corner is converted by the parent's
    // client origin; the caption and borders then don't count in the expected positions.
    ScreenToClient(GetParent(child), &p);
    return p;
}

// Serves this thread's windows for at least the given time. Timers, posted messages and calls sent
// from other threads are handled only while this runs, so tests that wait for a step or a setter
// must wait here and not in Sleep.
void pump(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        // The queue is emptied before the clock is read again, so a busy queue can make the wait
        // longer than asked.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

std::wstring textOf(HWND h) {
    wchar_t buffer[256] = {};
    GetWindowTextW(h, buffer, 256);
    return buffer;
}

// The positions follow from the width of 520: the label keeps 5 at each side, 520 - 2 * 5 = 510,
// and the bar of 200 is centred, 520 / 2 - 100 = 160.
TEST(InstallerWindow, LayoutOfTheBuiltInWidth) {
    installer::InstallerWindow w(L"Initializing Velvin Desktop Installer ...", 300, 300, 520, 420);
    HWND top = w.getHandle();
    ASSERT_TRUE(IsWindow(top));
    EXPECT_TRUE(IsWindowVisible(top));
    RECT r = windowRect(top);
    EXPECT_EQ(r.right - r.left, 520);
    EXPECT_EQ(r.bottom - r.top, 100) << "the height argument has no effect";
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(top, GWL_EXSTYLE)) & WS_EX_APPWINDOW, 0u);
    // WS_SYSMENU is in the mask but not in the expected value, so the comparison fails if the
    // window has a system menu as well as if it lacks a caption.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(top, GWL_STYLE)) & (WS_POPUP | WS_CAPTION | WS_SYSMENU),
              static_cast<DWORD>(WS_POPUP | WS_CAPTION))
        << "no system menu, so no close button";
    EXPECT_EQ(textOf(top), L"Initializing Velvin Desktop Installer ...");

    wchar_t cls[64] = {};
    GetClassNameW(top, cls, 64);
    EXPECT_STREQ(cls, L"ZU Installer Progress Window");
    WNDCLASSEXW wc{sizeof(wc)};
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"ZU Installer Progress Window", &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_VREDRAW | CS_HREDRAW));
    // A class may name a system colour in place of a brush, given as its index plus one.
    // LabelIsPaintedOnTheWindowsBackground relies on the same colour.
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    EXPECT_EQ(wc.hIcon, nullptr);

    HWND label = w.getLabel().getHandle();
    HWND bar = w.getProgress().getHandle();
    ASSERT_TRUE(IsWindow(label));
    ASSERT_TRUE(IsWindow(bar));
    EXPECT_EQ(GetParent(label), top);
    EXPECT_EQ(GetParent(bar), top);
    POINT lp = childPosition(label), bp = childPosition(bar);
    RECT lr = windowRect(label), br = windowRect(bar);
    EXPECT_EQ(lp.x, 5);
    EXPECT_EQ(lp.y, 5);
    EXPECT_EQ(lr.right - lr.left, 510);
    EXPECT_EQ(lr.bottom - lr.top, 20);
    EXPECT_EQ(bp.x, 160);
    EXPECT_EQ(bp.y, 30);
    EXPECT_EQ(br.right - br.left, 200);
    EXPECT_EQ(br.bottom - br.top, 20);
    EXPECT_TRUE(GetWindowLongW(label, GWL_STYLE) & SS_CENTER);
    EXPECT_EQ(textOf(label), L"") << "empty until the first status";
    // The third argument picks the limit that is returned: TRUE the low one, FALSE the high one.
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
    // The bar steps from construction on, without a call to start it, so each test that makes an
    // InstallerWindow stops it before the window object goes out of scope.
    w.stopProgress();
}

// The 300, 300 passed in does not decide the place: (1024 - 520) / 2 = 252 and (768 - 100) / 2 =
// 334.
TEST(InstallerWindow, CentredOnTheDesktop) {
    installer::InstallerWindow w(L"c", 300, 300, 520, 100);
    RECT desktop = windowRect(GetDesktopWindow());
    // The test prefix's virtual desktop (scripts/wine-env.sh): the figures below are the ones users see there.
    ASSERT_EQ(desktop.right - desktop.left, 1024);
    ASSERT_EQ(desktop.bottom - desktop.top, 768);
    RECT r = windowRect(w.getHandle());
    EXPECT_EQ(r.left, 252);
    EXPECT_EQ(r.top, 334);
    w.stopProgress();
}

// A hook on this thread, removed however the test ends: one left behind would watch every later test.
inline void unhook(HHOOK hook) noexcept { UnhookWindowsHookEx(hook); }
using UniqueHook = win32::Unique<win32::NullTraits<HHOOK, unhook>>;

// Every place the status window had while it was visible, seen from inside its thread.
std::vector<RECT>* visiblePlaces = nullptr;

// This kind of hook is called after the window procedure has handled the message, so visibility
// and rectangle are already the new ones. Children are left out by their parent, and other
// top-level windows by their class name.
LRESULT CALLBACK recordVisiblePlace(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_WINDOWPOSCHANGED && visiblePlaces && !GetParent(call->hwnd) &&
        IsWindowVisible(call->hwnd)) {
        wchar_t cls[64] = {};
        GetClassNameW(call->hwnd, cls, 64);
        if (std::wstring(cls) == ui::kStandardWindowClass) visiblePlaces->push_back(windowRect(call->hwnd));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(InstallerWindow, AppearsWhereItStays) {
    std::vector<RECT> places;
    visiblePlaces = &places;
    // The hook must be in place before the constructor runs, since the moves of interest happen
    // inside it. It watches this thread only, which is the one that creates the window.
    UniqueHook hook(SetWindowsHookExW(WH_CALLWNDPROCRET, recordVisiblePlace, nullptr, GetCurrentThreadId()));
    ASSERT_TRUE(hook);
    installer::InstallerWindow w(L"c", 300, 300, 520, 100);
    hook.reset();
    // The hook procedure writes through this pointer into a local vector, so it is cleared before
    // the vector's life ends.
    visiblePlaces = nullptr;
    ASSERT_FALSE(places.empty());
    // Box holds right and bottom here instead of width and height: 252 + 520 = 772 and 334 + 100 =
    // 434. Even one visible stop elsewhere, such as at 300, 300, fails the test.
    for (const RECT& r : places)
        EXPECT_EQ((Box{r.left, r.top, r.right, r.bottom}), (Box{252, 334, 772, 434})) << "shown away from its place";
    w.stopProgress();
}

// Whether the status window was visible as each of its controls was made.
std::vector<std::pair<std::wstring, bool>>* controlsMade = nullptr;

// HCBT_CREATEWND comes while a window is being created, so the parent's visibility is read at that
// very moment. The parent is taken from the creation data. A nonzero result would prevent the
// creation, hence the plain pass to the next hook.
LRESULT CALLBACK recordControlMade(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && controlsMade) {
        const HWND parent = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->hwndParent;
        wchar_t cls[64] = {};
        GetClassNameW(reinterpret_cast<HWND>(wParam), cls, 64);
        // The status window itself has no parent and is skipped. Class names are compared without
        // regard to case, as Windows treats them.
        if (parent && (lstrcmpiW(cls, PROGRESS_CLASSW) == 0 || lstrcmpiW(cls, L"Static") == 0))
            controlsMade->emplace_back(cls, IsWindowVisible(parent) != 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(InstallerWindow, ShowsBeforeItsControlsAreMade) {
    std::vector<std::pair<std::wstring, bool>> made;
    controlsMade = &made;
    UniqueHook hook(SetWindowsHookExW(WH_CBT, recordControlMade, nullptr, GetCurrentThreadId()));
    ASSERT_TRUE(hook);
    installer::InstallerWindow w(L"c", 300, 300, 520, 100);
    hook.reset();
    controlsMade = nullptr;
    // Stops the test if the count is wrong, because made[0] is read next and an empty list would
    // let the loop pass without checking anything.
    ASSERT_EQ(made.size(), 2u) << "the progress bar, then the label";
    EXPECT_EQ(made[0].first, PROGRESS_CLASSW);
    for (const auto& [cls, visible] : made)
        EXPECT_TRUE(visible) << "the window was still hidden when its control of class "
                             << std::string(cls.begin(), cls.end()) << " was made";
    w.stopProgress();
}

// Integer division drops the half pixel: 301 / 2 - 100 = 50, not 50.5 rounded up. The label's
// width is 301 - 10 = 291.
TEST(InstallerWindow, OddWidthPlacesTheBarWithTruncation) {
    installer::InstallerWindow w(L"c", 300, 300, 301, 100);
    EXPECT_EQ(childPosition(w.getProgress().getHandle()).x, 301 / 2 - 100);
    RECT lr = windowRect(w.getLabel().getHandle());
    EXPECT_EQ(lr.right - lr.left, 291);
    w.stopProgress();
}

// Checks both halves of the handover: setStatus blocks while the window's thread serves no
// messages, and finishes with the text set once it does. The flag is atomic because both threads
// use it.
TEST(InstallerWindow, StatusFromAnotherThread) {
    installer::InstallerWindow w(L"c", 300, 300, 520, 100);
    std::atomic<bool> returned{false};
    zu::NativeThread t([&] {
        w.setStatus(L"Downloading the installer swf");
        returned = true;
    });
    // The text is set on the window's own thread: the setter waits until this thread serves it.
    Sleep(300);
    EXPECT_FALSE(returned) << "the setter returned without the window's thread";
    EXPECT_EQ(textOf(w.getLabel().getHandle()), L"");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!returned && std::chrono::steady_clock::now() < deadline)
        pump(10);
    // A failed EXPECT lets the test go on to the join; an ASSERT would return here with the thread
    // still running and holding references to locals.
    EXPECT_TRUE(returned) << "the setter never returned";
    while (!returned)
        pump(10);  // the thread must end before it is joined
    t.join();
    EXPECT_EQ(textOf(w.getLabel().getHandle()), L"Downloading the installer swf");
    w.stopProgress();
}

// The position is sampled every 50 ms, and the first sample lower than the one before is taken as
// the wrap. The limit of 8 s leaves room over a cycle of about 5 s, so a bar that stands still
// ends the loop and fails.
TEST(InstallerWindow, ProgressCyclesUntilStopped) {
    installer::InstallerWindow w(L"c", 300, 300, 520, 100);
    HWND bar = w.getProgress().getHandle();
    // It fills up and then starts again from empty (stepping past the maximum wraps).
    LRESULT previous = 0, highest = 0;
    bool wrapped = false;
    auto start = std::chrono::steady_clock::now();
    while (!wrapped && std::chrono::steady_clock::now() - start < std::chrono::seconds(8)) {
        pump(50);
        LRESULT pos = SendMessageW(bar, PBM_GETPOS, 0, 0);
        wrapped = pos < previous;
        highest = std::max(highest, pos);
        previous = pos;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(wrapped);
    EXPECT_GE(highest, 90);
    EXPECT_GE(elapsed.count(), 3000) << "one step per 50 ms: a cycle takes about 5 s";
    w.stopProgress();
    // Lets a step that was already due be handled before the position is noted. The next 300 ms
    // would hold about six steps if the bar were still running.
    pump(150);
    LRESULT c = SendMessageW(bar, PBM_GETPOS, 0, 0);
    pump(300);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), c) << "no steps once stopped";
    EXPECT_TRUE(w.getProgress().isStopped());
}

// WM_CLOSE is sent, not posted, so the window and its children are gone when the call returns. The
// InstallerWindow object outlives them, and stopProgress and setStatus must still return normally
// with no controls behind them.
TEST(InstallerWindow, CloseDestroysButDoesNotQuit) {
    installer::InstallerWindow w(L"c", 300, 300, 520, 100);
    HWND top = w.getHandle(), label = w.getLabel().getHandle(), bar = w.getProgress().getHandle();
    SendMessageW(top, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(label));
    EXPECT_FALSE(IsWindow(bar));
    w.stopProgress();
    MSG msg;
    // A WM_QUIT left in the queue would end the next message loop on this thread, so closing the
    // status window must not post one.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no WM_QUIT";
    w.setStatus(L"lost without error");
}

TEST(InstallerWindow, CallbackAnswersNothingAndLogs) {
    test::LogCapture log;
    installer::InstallerWindow w(L"c", 300, 300, 520, 100);
    external::Variant reply = w.doCallback("OnProgress", {external::Variant(std::string("x"))});
    EXPECT_EQ(reply.asText(), "nothing");
    EXPECT_TRUE(log.contains("INFO: In DoCallback for StandardWindow\n"));
    EXPECT_EQ(w.getWindow(), &w);
    EXPECT_EQ(w.getApplication(), nullptr);
    w.stopProgress();
}

// The whole list is compared, so an added, missing or moved log line fails. The desktop line gives
// left, right, top, bottom with a trailing comma: "0, 1024, 0, 768, " on the test desktop.
TEST(InstallerWindow, ConstructionLogsInOrder) {
    test::LogCapture log;
    installer::InstallerWindow w(L"c", 300, 300, 520, 100);
    RECT d = windowRect(GetDesktopWindow());
    std::vector<std::string> expected = {
        "INFO: Registering window\n",
        "INFO: Component created successfully\n",
        "INFO: Component created successfully\n",
        "INFO: Component created successfully\n",
        "INFO: " + std::to_string(d.left) + ", " + std::to_string(d.right) + ", " + std::to_string(d.top) + ", " +
            std::to_string(d.bottom) + ", \n",
        "INFO: Showing window\n",
        "INFO: Updating window\n",
        "INFO: Window Creation complete\n",
    };
    EXPECT_EQ(log.lines(), expected);
    w.stopProgress();
}

// Height of one line of the label's own font, as the label draws it.
int labelLineHeight(HWND label) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    HDC dc = GetDC(label);
    // A device context from GetDC starts with the system's default font, so the label's own must
    // be selected before measuring. The old one is put back before the release.
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return tm.tmHeight;
}

TEST(InstallerWindow, LabelUsesTheMessageFontAndHoldsALine) {
    installer::InstallerWindow w(L"c", 300, 300, 520, 100);
    HWND label = w.getLabel().getHandle();
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr) << "a font is set, not the control's default";
    EXPECT_EQ(font, w.getLabel().getFont());
    LOGFONTW used{};
    ASSERT_TRUE(GetObjectW(font, sizeof(used), &used));
    NONCLIENTMETRICSW metrics{};
    // The call needs the structure's size filled in beforehand, since Windows uses it to tell
    // which layout the caller has.
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    EXPECT_STREQ(used.lfFaceName, metrics.lfMessageFont.lfFaceName);
    EXPECT_EQ(used.lfHeight, metrics.lfMessageFont.lfHeight) << "the message font at this window's DPI (96)";
    RECT client{};
    GetClientRect(label, &client);
    // A client rectangle starts at 0, 0, so its bottom is the label's height.
    EXPECT_LE(labelLineHeight(label), client.bottom) << "a line of text is not cut at the bottom";
    w.stopProgress();
}

TEST(InstallerWindow, LabelIsPaintedOnTheWindowsBackground) {
    installer::InstallerWindow w(L"c", 300, 300, 520, 100);
    HWND label = w.getLabel().getHandle();
    HDC dc = GetDC(label);
    // An unlikely colour is set first, so the later check passes only if the window's handler
    // really changes it.
    SetBkColor(dc, RGB(1, 2, 3));
    // This is the message a static control sends its parent before drawing. The answer is the
    // brush for the control's background, while the colours behind and of the text are set on the
    // device context.
    LRESULT brush =
        SendMessageW(w.getHandle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(COLOR_WINDOW)) << "the class background's colour";
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW)) << "behind the text too";
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
    ReleaseDC(label, dc);

    // And on screen: a corner of the label, where no text is, has the window's colour.
    w.setStatus(L"x");
    RedrawWindow(w.getHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump(100);
    HDC screen = GetDC(nullptr);
    RECT lr = windowRect(label);
    // The label is 510 wide and the single "x" is centred in it, so a point one pixel in from the
    // left edge shows background only. The rectangle and the screen's device context share screen
    // coordinates.
    COLORREF corner = GetPixel(screen, lr.left + 1, lr.bottom - 2);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(corner, GetSysColor(COLOR_WINDOW));
    EXPECT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_3DFACE)) << "the check tells the two colours apart";
    w.stopProgress();
}

// WM_DPICHANGED as Windows sends it when the window is moved to a monitor of another DPI.
void changeDpi(HWND window, unsigned dpi, RECT suggested) {
    // SendMessageW returns only after the window has handled the message, so the address of the
    // local rectangle stays valid for as long as it is needed.
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// Sizes scale by dpi / 96 and the rest follows from the new width. At 144, the margin 5 becomes
// 7.5, rounded to 8; the label is 780 - 2 * 8 = 764 wide; the bar is 300 wide at 780 / 2 - 150 =
// 240.
TEST(InstallerWindow, FollowsADpiChange) {
    installer::InstallerWindow w(L"c", 300, 300, 520, 100);
    HWND top = w.getHandle(), label = w.getLabel().getHandle(), bar = w.getProgress().getHandle();
    const int lineAt96 = labelLineHeight(label);

    struct Step {
        unsigned dpi;
        RECT suggested;
        Box window, label, bar;  // the parts in client coordinates
    };
    // The last step returns to 96 and expects the first layout exactly. Scaling from the current
    // values instead of the 96 DPI ones could let the rounding of 7.5 to 8 carry over.
    const Step steps[] = {
        {144, {100, 50, 880, 200}, {100, 50, 780, 150}, {8, 8, 764, 30}, {240, 45, 300, 30}},
        {192, {40, 30, 1080, 230}, {40, 30, 1040, 200}, {10, 10, 1020, 40}, {320, 60, 400, 40}},
        {96, {252, 334, 772, 434}, {252, 334, 520, 100}, {5, 5, 510, 20}, {160, 30, 200, 20}},
    };
    for (const Step& s : steps) {
        changeDpi(top, s.dpi, s.suggested);
        RECT r = windowRect(top), lr = windowRect(label), br = windowRect(bar);
        POINT lp = childPosition(label), bp = childPosition(bar);
        EXPECT_EQ((Box{r.left, r.top, r.right - r.left, r.bottom - r.top}), s.window) << s.dpi << " DPI";
        EXPECT_EQ((Box{lp.x, lp.y, lr.right - lr.left, lr.bottom - lr.top}), s.label) << s.dpi << " DPI";
        EXPECT_EQ((Box{bp.x, bp.y, br.right - br.left, br.bottom - br.top}), s.bar) << s.dpi << " DPI";
        // The label must hold the font its component reports after each change, not a handle from
        // an earlier DPI.
        EXPECT_EQ(SendMessageW(label, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(w.getLabel().getFont()));
        const int line = labelLineHeight(label);
        EXPECT_LE(line, lr.bottom - lr.top) << "the text fits at " << s.dpi << " DPI";
        if (s.dpi > 96)
            EXPECT_GT(line, lineAt96) << "the font was made again for " << s.dpi << " DPI";
        else
            EXPECT_EQ(line, lineAt96);
    }
    w.stopProgress();
}

// No window is created, so the handle stays null after all the setters. Styles add up by bits,
// 0x10 | 0x01 = 0x11, and a second addStyle does not replace the first.
TEST(BaseComponent, SettersOnlyStore) {
    ui::BaseComponent c;
    c.setPosition(1, 2);
    c.setSize(3, 4);
    c.addStyle(0x10);
    c.addStyle(0x01);
    c.setTitle(L"t");
    EXPECT_EQ(c.getX(), 1);
    EXPECT_EQ(c.getY(), 2);
    EXPECT_EQ(c.getWidth(), 3);
    EXPECT_EQ(c.getHeight(), 4);
    EXPECT_EQ(c.getStyle(), 0x11u);
    EXPECT_EQ(c.getTitle(), L"t");
    EXPECT_EQ(c.getHandle(), nullptr);
}

}  // namespace
