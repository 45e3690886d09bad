// A failure that ends the program loses no logged line: this test program, linked with the program's
// terminate handler, runs itself again as a child that logs from several threads, then ends by an exception
// that leaves a thread (the terminate handler) or by an access violation (the unhandled-exception filter).
// The log file must then hold every line, each thread's in its order, and the last line logged.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ios>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/nativethread.h"
#include "support/envsetting.h"
#include "support/testfiles.h"
#include "support/writerlines.h"
#include "win32/handle.h"
#include "zu/logfile.h"

namespace {

constexpr int kWriters = 4, kLines = 500, kTail = 200;
constexpr wchar_t kModeVariable[] = L"VELVIN_CRASHLOG_MODE";
constexpr wchar_t kFolderVariable[] = L"VELVIN_CRASHLOG_FOLDER";

std::wstring environment(const wchar_t* name) {
    wchar_t buffer[4096];
    DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

std::string tailLine(int i) { return "tail " + std::to_string(i); }

// Logs the tail and fails at once on the same thread, as a worker would: the last lines are still held.
[[noreturn]] void logTailAndFail(const std::wstring& mode) {
    zu::NativeThread failing([mode] {
        for (int i = 0; i < kTail; ++i)
            zu::logger::info(tailLine(i));
        if (mode == L"exception") throw std::runtime_error("the worker failed");
        // Read through a volatile pointer: a constant null would be compiled into a trap instruction instead.
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    });
    failing.join();
    std::abort();  // not reached: the failure ends the process
}

LONG WINAPI endAtOnce(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

// What the child runs: only when started by the test below.
TEST(CrashLogChild, LogsThenFails) {
    const std::wstring mode = environment(kModeVariable);
    if (mode.empty()) GTEST_SKIP() << "run by CrashLog tests";
    // Set before the log file's filter, which must call it after writing: it ends the process at once with the
    // exception's code, instead of the debugger Wine would start.
    SetUnhandledExceptionFilter(&endAtOnce);
    std::filesystem::path folder(environment(kFolderVariable));
    zu::LogFile log(test::u8string(folder));
    zu::logger::FileAttachment attached(log);
    test::logFromWriters(kWriters, kLines);
    logTailAndFail(mode);
}

// Runs this program's child test with `mode`; its exit code.
DWORD runChild(const std::wstring& mode, const std::filesystem::path& folder) {
    test::EnvSetting modeSetting(kModeVariable, mode);
    test::EnvSetting folderSetting(kFolderVariable, folder.wstring());
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=CrashLogChild.LogsThenFails";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "cannot start the child: " << GetLastError();
        return 0;
    }
    win32::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    if (WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        ADD_FAILURE() << "the child did not end";
        return 0;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

struct FailureCase {
    const wchar_t* mode;
    DWORD exitCode;
    DWORD emulatedExitCode;  // under the emulated 32-bit Wine, whose page faults lose their trap number
};

class CrashLog : public testing::TestWithParam<FailureCase> {};

TEST_P(CrashLog, TheFileHoldsEveryLineInOrder) {
    test::TempFolder folder;
    const DWORD code = runChild(GetParam().mode, folder.path());
    EXPECT_TRUE(code == GetParam().exitCode || code == GetParam().emulatedExitCode) << std::hex << code;
    const std::vector<std::string> names = folder.names();
    ASSERT_EQ(names.size(), 1u);
    const std::vector<std::string> messages = test::logFileMessages(folder / names.front());
    ASSERT_EQ(messages.size(), static_cast<size_t>(kWriters * kLines + kTail))
        << test::readFile(folder / names.front());
    EXPECT_EQ(test::writerLinesProblem(messages, kWriters, kLines), "");
    for (int i = 0; i < kTail; ++i)
        EXPECT_EQ(messages[messages.size() - kTail + i], tailLine(i));
}

INSTANTIATE_TEST_SUITE_P(Failures, CrashLog,
                         testing::Values(FailureCase{L"exception", 3, 3},  // abort's exit code
                                         FailureCase{L"fault", static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION),
                                                     static_cast<DWORD>(EXCEPTION_ILLEGAL_INSTRUCTION)}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return std::wstring(info.param.mode) == L"exception" ? std::string("Exception")
                                                                                  : std::string("Fault");
                         });

}  // namespace
