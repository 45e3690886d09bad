// The main loop on its own: it reacts to the bootstrap's end message by the flags, and to WM_QUIT.
#include "installer/mainloop.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "installer/installerthread.h"
#include "installer/program.h"

namespace installer {
namespace {

struct Case {
    const char* name;
    bool flashRequested;
    bool quitRequested;
    bool openThrows;
    int expectedExit;
    int expectedOpens;
};

class MainLoopCase : public ::testing::TestWithParam<Case> {};

TEST_P(MainLoopCase, ActsOnTheBootstrapsEnd) {
    const Case& c = GetParam();
    std::atomic<bool> flash{c.flashRequested};
    std::atomic<bool> quit{c.quitRequested};
    int opens = 0;
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), kBootstrapDoneMessage, 0, 0));
    int code = messageLoop(flash, quit, [&] {
        ++opens;
        if (c.openThrows) throw std::runtime_error("no window");
        // What closing the Flash window does; the loop must return its code.
        PostQuitMessage(7);
    });
    EXPECT_EQ(code, c.expectedExit);
    EXPECT_EQ(opens, c.expectedOpens);
}

INSTANTIATE_TEST_SUITE_P(Flags, MainLoopCase,
                         ::testing::Values(Case{"flash_window", true, false, false, 7, 1},
                                           Case{"bootstrap_failed", false, true, false, kExitBootstrapFailed, 0},
                                           Case{"window_cannot_open", true, false, true, kExitBootstrapFailed, 1},
                                           Case{"no_flag", false, false, false, kExitBootstrapFailed, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainLoop, OtherMessagesAreDispatchedUntilTheBootstrapEnds) {
    std::atomic<bool> flash{false};
    std::atomic<bool> quit{true};
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // A timer message is dispatched to its callback before the end message is seen.
    static int ticks;
    ticks = 0;
    // A named CALLBACK function: a lambda converts only to the default calling convention, which is
    // not the stdcall a TIMERPROC is in 32-bit code.
    struct Timer {
        static void CALLBACK tick(HWND hwnd, UINT, UINT_PTR id, DWORD) {
            ++ticks;
            KillTimer(hwnd, id);
            PostThreadMessageW(GetCurrentThreadId(), kBootstrapDoneMessage, 0, 0);
        }
    };
    SetTimer(window, 1, 1, &Timer::tick);
    int opens = 0;
    EXPECT_EQ(messageLoop(flash, quit, [&] { ++opens; }), kExitBootstrapFailed);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(opens, 0);
    DestroyWindow(window);
}

TEST(MainLoop, QuitBeforeTheBootstrapEndsGivesTheQuitCode) {
    std::atomic<bool> flash{false};
    std::atomic<bool> quit{false};
    PostQuitMessage(0);
    int opens = 0;
    EXPECT_EQ(messageLoop(flash, quit, [&] { ++opens; }), 0);
    EXPECT_EQ(opens, 0);
}

}  // namespace
}  // namespace installer
