// The main loop on its own: it reacts to the bootstrap's end event by its outcome, and to WM_QUIT.
#include "installer/mainloop.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/nativethread.h"
#include "installer/program.h"
#include "installer/programevents.h"

namespace installer {
namespace {

struct Case {
    const char* name;
    BootstrapOutcome outcome;
    bool openThrows;
    int expectedExit;
    int expectedOpens;
};

class MainLoopCase : public ::testing::TestWithParam<Case> {};

TEST_P(MainLoopCase, ActsOnTheBootstrapsEnd) {
    const Case& c = GetParam();
    ProgramEvents events;
    int opens = 0;
    ASSERT_TRUE(events.postBootstrapDone(c.outcome));
    int code = messageLoop(events, [&] {
        ++opens;
        if (c.openThrows) throw std::runtime_error("no window");
        // What closing the Flash window does; the loop must return its code.
        PostQuitMessage(7);
    });
    EXPECT_EQ(code, c.expectedExit);
    EXPECT_EQ(opens, c.expectedOpens);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, MainLoopCase,
    ::testing::Values(Case{"flash_window", BootstrapOutcome::ShowMovie, false, 7, 1},
                      Case{"bootstrap_failed", BootstrapOutcome::Failed, false, kExitBootstrapFailed, 0},
                      Case{"window_cannot_open", BootstrapOutcome::ShowMovie, true, kExitBootstrapFailed, 1},
                      Case{"no_request", static_cast<BootstrapOutcome>(0), false, kExitBootstrapFailed, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Timer callbacks of the tests below: named CALLBACK functions, since a lambda converts only to the
// default calling convention, which is not the stdcall a TIMERPROC is in 32-bit code.
ProgramEvents* timerEvents = nullptr;
int ticks = 0;
struct Timers {
    static void CALLBACK endBootstrap(HWND hwnd, UINT, UINT_PTR id, DWORD) {
        ++ticks;
        KillTimer(hwnd, id);
        timerEvents->postBootstrapDone(BootstrapOutcome::Failed);
    }
    static void CALLBACK giveUp(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); }
};

TEST(MainLoop, OtherMessagesAreDispatchedUntilTheBootstrapEnds) {
    ProgramEvents events;
    timerEvents = &events;
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // A timer message is dispatched to its callback before the end event is seen.
    ticks = 0;
    SetTimer(window, 1, 1, &Timers::endBootstrap);
    int opens = 0;
    EXPECT_EQ(messageLoop(events, [&] { ++opens; }), kExitBootstrapFailed);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(opens, 0);
    DestroyWindow(window);
}

TEST(MainLoop, QuitBeforeTheBootstrapEndsGivesTheQuitCode) {
    ProgramEvents events;
    PostQuitMessage(0);
    int opens = 0;
    EXPECT_EQ(messageLoop(events, [&] { ++opens; }), 0);
    EXPECT_EQ(opens, 0);
}

// The bootstrap may end while this thread is inside a modal loop (an error box, a window being moved),
// which dispatches what it finds and drops thread messages: the event still reaches the main loop.
TEST(MainLoop, TheBootstrapsEndSurvivesAModalLoop) {
    ProgramEvents events;
    const wchar_t caption[] = L"Velvin modal loop test";
    zu::NativeThread bootstrap([&] {
        HWND box = nullptr;
        for (int i = 0; i < 1000 && !box; ++i) {
            box = FindWindowW(L"#32770", caption);
            if (!box) Sleep(10);
        }
        if (!box) return;
        events.postBootstrapDone(BootstrapOutcome::ShowMovie);
        // Posted after the event: the box handles the event before it closes.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(MessageBoxW(nullptr, L"The bootstrap ends meanwhile.", caption, MB_OK), IDOK);
    bootstrap.join();
    // Should the event have been lost, the loop ends after a while with another code instead of hanging.
    const UINT_PTR timer = SetTimer(nullptr, 0, 5000, &Timers::giveUp);
    int opens = 0;
    EXPECT_EQ(messageLoop(events,
                          [&] {
                              ++opens;
                              PostQuitMessage(7);
                          }),
              7);
    EXPECT_EQ(opens, 1);
    KillTimer(nullptr, timer);
}

}  // namespace
}  // namespace installer
