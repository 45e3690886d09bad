// Signature check and locked start on the signed fixture variants (needs the velvin_test_root fixture).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testfiles.h"
#include "zu/net/verifiedprogram.h"

using namespace zu::net;
using testing::HasSubstr;

namespace {

std::string copyOf(const test::TempFolder& dir, const std::string& variant) {
    std::string path = dir / (variant + ".exe");
    test::writeFile(path, test::readFile(nettest::buildFile("signed/velvin_stub_program." + variant + ".exe")));
    return path;
}

TEST(VerifiedProgram, SignedByTheTrustedRootPasses) {
    test::TempFolder dir;
    EXPECT_NO_THROW(VerifiedProgram::open(copyOf(dir, "signed")));
}

TEST(VerifiedProgram, EveryOtherVariantFailsWithItsReason) {
    test::TempFolder dir;
    struct Case {
        const char* variant;
        const char* reason;
    };
    for (Case c : {Case{"unsigned", "is not valid (0x800B0100"}, Case{"tampered", "is not valid (0x80096010"},
                   Case{"untrusted", "is not trusted"}}) {
        std::string path = copyOf(dir, c.variant);
        try {
            VerifiedProgram::open(path);
            ADD_FAILURE() << c.variant << " passed";
        } catch (const SignatureException& e) {
            EXPECT_THAT(std::string(e.what()), HasSubstr(c.reason)) << c.variant;
        }
    }
}

TEST(VerifiedProgram, MissingFileFails) {
    test::TempFolder dir;
    EXPECT_THROW(VerifiedProgram::open(dir / "absent.exe"), SignatureException);
}

TEST(VerifiedProgram, FileCannotBeReplacedBetweenCheckAndStart) {
    test::TempFolder dir;
    std::string path = copyOf(dir, "signed");
    VerifiedProgram program = VerifiedProgram::open(path);
    std::wstring wide = win32::widen(path);
    HANDLE writer = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(wide.c_str()));
    EXPECT_FALSE(MoveFileW(wide.c_str(), win32::widen(dir / "moved.exe").c_str()));

    SetEnvironmentVariableW(L"VELVIN_STUB_EXIT", L"7");
    StartedProcess process = program.start({"a b"});
    SetEnvironmentVariableW(L"VELVIN_STUB_EXIT", nullptr);
    ASSERT_EQ(WaitForSingleObject(process.process.get(), 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.process.get(), &code);
    EXPECT_EQ(code, 7u);
    // Released once started.
    EXPECT_TRUE(DeleteFileW(wide.c_str()));
}

TEST(VerifiedProgram, StartHandsOverStandardHandles) {
    test::TempFolder dir;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0));
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    SetEnvironmentVariableW(L"VELVIN_STUB_STDOUT", L"hello from the child");
    zu::process::LaunchOptions options;
    options.stdOutput = write;
    options.stdError = write;
    StartedProcess process = VerifiedProgram::open(copyOf(dir, "signed")).start({}, options);
    SetEnvironmentVariableW(L"VELVIN_STUB_STDOUT", nullptr);
    CloseHandle(write);
    std::string out;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
    CloseHandle(read);
    WaitForSingleObject(process.process.get(), 30000);
    EXPECT_EQ(out, "hello from the child\r\n");
}

}  // namespace
