// The default sink: each line reaches the debugger output as one OutputDebugStringA call.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/logger.h"
#include "base/sync.h"

namespace {

// Guards g_seen, because a vectored handler runs on whichever thread raised the exception.
zu::Mutex g_mutex;
std::vector<std::string> g_seen;

// OutputDebugStringA raises this exception with the length, terminating null included, and the
// text's address. Continuing execution marks it as handled; other exceptions go on to the next
// handler.
LONG CALLBACK catchDebugString(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode == DBG_PRINTEXCEPTION_C && info->ExceptionRecord->NumberParameters >= 2) {
        auto length = static_cast<size_t>(info->ExceptionRecord->ExceptionInformation[0]);
        auto text = reinterpret_cast<const char*>(info->ExceptionRecord->ExceptionInformation[1]);
        std::lock_guard lock(g_mutex);
        g_seen.emplace_back(text, length ? length - 1 : 0);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST(DebugOutput, EachLineIsOneDebugStringWithItsLineFeed) {
    PVOID handler = AddVectoredExceptionHandler(1, catchDebugString);
    ASSERT_NE(handler, nullptr);
    zu::logger::info("Start of Main");
    zu::logger::info("");
    // Removed before the lock is taken, so debug output during the comparison cannot enter the
    // handler while this thread holds the mutex.
    RemoveVectoredExceptionHandler(handler);
    std::lock_guard lock(g_mutex);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"INFO: Start of Main\n", "INFO: <NULL>\n"}));
}

}  // namespace
