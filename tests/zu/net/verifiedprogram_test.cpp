// Signature check, expected publisher and locked start on the signed fixture variants (needs the
// velvin_test_root fixture).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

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
    EXPECT_NO_THROW(VerifiedProgram::open(copyOf(dir, "signed"), Publisher::maker()));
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
            VerifiedProgram::open(path, Publisher::maker());
            ADD_FAILURE() << c.variant << " passed";
        } catch (const SignatureException& e) {
            EXPECT_THAT(std::string(e.what()), HasSubstr(c.reason)) << c.variant;
        }
    }
}

// The test signer's certificate thumbprint as openssl tells it ("AB:CD:..."), given by the build.
std::string testSignerThumbprint() {
    const char* text = std::getenv("VELVIN_TEST_SIGNER_SHA256");
    return text ? text : "";
}

// Every certificate below chains to the trusted test root: only the publisher's own passes.
TEST(VerifiedProgram, OnlyTheExpectedPublisherPasses) {
    ASSERT_EQ(testSignerThumbprint().size(), 95u) << "VELVIN_TEST_SIGNER_SHA256 is not set by the build";
    test::TempFolder dir;
    const Publisher byName("the test programs", "Velvin Test Signer");
    const Publisher byThumbprint("the test programs", testSignerThumbprint());
    const Publisher someoneElse("the other programs", "Velvin Other Signer");
    struct Case {
        const char* variant;
        const Publisher& publisher;
        const char* refusal;  // nullptr: passes
    };
    const Case cases[] = {
        {"signed", byName, nullptr},
        {"signed", byThumbprint, nullptr},
        {"signed", someoneElse, "is not the publisher of the other programs (signed by \"Velvin Test Signer\""},
        {"impostor", byName, "is not the publisher of the test programs (signed by \"Velvin Impostor Signer\""},
        {"impostor", byThumbprint, "is not the publisher of the test programs (signed by \"Velvin Impostor Signer\""},
        // The same name with another key passes a pin by name only: the thumbprint tells them apart.
        {"twin", byName, nullptr},
        {"twin", byThumbprint, "is not the publisher of the test programs (signed by \"Velvin Test Signer\""},
        {"untrusted", byName, "is not trusted"},
    };
    for (const Case& c : cases) {
        std::string path = copyOf(dir, c.variant);
        try {
            VerifiedProgram::open(path, c.publisher);
            EXPECT_EQ(c.refusal, nullptr) << c.variant << " passed for " << c.publisher.kind();
        } catch (const SignatureException& e) {
            ASSERT_NE(c.refusal, nullptr) << c.variant << ": " << e.what();
            EXPECT_THAT(std::string(e.what()), HasSubstr(c.refusal)) << c.variant;
            EXPECT_THAT(std::string(e.what()), HasSubstr(path)) << c.variant;
        }
    }
}

std::string environment(const char* name) {
    const char* text = std::getenv(name);
    return text ? text : "";
}

// Three certificates named "Velvin Pinned Signer", all chaining to the trusted root: of the organization
// "Velvin Test" from the root, of "Velvin Other" from the root, and of "Velvin Test" from another CA (an
// intermediate of the root). A pin by name with the organization and the CA takes only the first; so does
// a pin of the CA by its certificate's thumbprint, and one of the signer's SHA-1.
TEST(VerifiedProgram, APinByNameComparesTheOrganizationAndTheIssuingCA) {
    const std::string rootSha1 = environment("VELVIN_TEST_ROOT_SHA1");
    const std::string signerSha1 = environment("VELVIN_PINNED_SIGNER_SHA1");
    ASSERT_EQ(rootSha1.size(), 59u) << "VELVIN_TEST_ROOT_SHA1 is not set by the build";
    ASSERT_EQ(signerSha1.size(), 59u) << "VELVIN_PINNED_SIGNER_SHA1 is not set by the build";
    test::TempFolder dir;
    const Publisher byIssuerName("the pinned programs", "Velvin Pinned Signer|O=Velvin Test|CA=Velvin Test Root");
    const Publisher byIssuerThumbprint("the pinned programs", "Velvin Pinned Signer|O=Velvin Test|CA=" + rootSha1);
    const Publisher bySha1("the pinned programs", signerSha1);
    const Publisher nameOnly("the pinned programs", "Velvin Pinned Signer");
    struct Case {
        const char* variant;
        const Publisher& publisher;
        const char* refusal;  // nullptr: passes
    };
    const char* otherOrganization =
        "(signed by \"Velvin Pinned Signer\", organization \"Velvin Other\", issued by \"Velvin Test Root\"";
    const char* otherCa =
        "(signed by \"Velvin Pinned Signer\", organization \"Velvin Test\", issued by \"Velvin Other CA\"";
    const Case cases[] = {
        {"pinned", byIssuerName, nullptr},
        {"pinned", byIssuerThumbprint, nullptr},
        {"pinned", bySha1, nullptr},
        {"pinned-org", byIssuerName, otherOrganization},
        {"pinned-org", byIssuerThumbprint, otherOrganization},
        {"pinned-org", bySha1, otherOrganization},
        {"pinned-ca", byIssuerName, otherCa},
        {"pinned-ca", byIssuerThumbprint, otherCa},
        {"pinned-ca", bySha1, otherCa},
        // What a pin by the display name alone cannot tell apart.
        {"pinned-org", nameOnly, nullptr},
        {"pinned-ca", nameOnly, nullptr},
        {"signed", byIssuerName,
         "(signed by \"Velvin Test Signer\", organization \"\", issued by \"Velvin Test Root\""},
    };
    for (const Case& c : cases) {
        std::string path = copyOf(dir, c.variant);
        try {
            VerifiedProgram::open(path, c.publisher);
            EXPECT_EQ(c.refusal, nullptr) << c.variant << " passed for " << c.publisher.kind();
        } catch (const SignatureException& e) {
            ASSERT_NE(c.refusal, nullptr) << c.variant << ": " << e.what();
            EXPECT_THAT(std::string(e.what()),
                        HasSubstr("is not the publisher of the pinned programs " + std::string(c.refusal)))
                << c.variant;
        }
    }
}

// The refusal names the certificate by the thumbprint that would let it pass.
TEST(VerifiedProgram, RefusalNamesTheSignersThumbprint) {
    test::TempFolder dir;
    try {
        VerifiedProgram::open(copyOf(dir, "signed"), Publisher("nobody's programs", "Nobody"));
        FAIL() << "passed";
    } catch (const SignatureException& e) {
        std::string expected = testSignerThumbprint();
        expected.erase(std::remove(expected.begin(), expected.end(), ':'), expected.end());
        EXPECT_THAT(std::string(e.what()), HasSubstr("certificate SHA-256 " + expected + ")"));
    }
}

// A folder check refuses a DLL of another certificate beside the maker's program.
TEST(VerifiedProgram, FolderCheckRefusesAnotherPublishersFile) {
    test::TempFolder dir;
    copyOf(dir, "signed");
    EXPECT_EQ(verifyExecutables(test::u8string(dir.path()), dir / "none.exe", Publisher::maker()).size(), 1u);
    copyOf(dir, "impostor");
    try {
        verifyExecutables(test::u8string(dir.path()), dir / "none.exe", Publisher::maker());
        FAIL() << "passed";
    } catch (const SignatureException& e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("impostor.exe is not the publisher of the maker's programs"));
    }
}

TEST(VerifiedProgram, MissingFileFails) {
    test::TempFolder dir;
    EXPECT_THROW(VerifiedProgram::open(dir / "absent.exe", Publisher::maker()), SignatureException);
}

TEST(VerifiedProgram, FileCannotBeReplacedFromTheCheckUntilReleased) {
    test::TempFolder dir;
    std::string path = copyOf(dir, "signed");
    std::optional<VerifiedProgram> held(VerifiedProgram::open(path, Publisher::maker()));
    VerifiedProgram& program = *held;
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
    // Still held after the start, until the holder lets it go.
    EXPECT_FALSE(MoveFileW(wide.c_str(), win32::widen(dir / "moved.exe").c_str()));
    held.reset();
    EXPECT_TRUE(DeleteFileW(wide.c_str()));
}

// While the started program runs, its own file cannot be renamed away and replaced: held, it says so
// from inside; let go at the start, a running image can be renamed.
TEST(VerifiedProgram, RunningProgramStaysHeldWhileTheHolderLives) {
    for (bool keep : {true, false}) {
        test::TempFolder dir;
        std::string probe = dir / "probe.txt";
        SetEnvironmentVariableW(L"VELVIN_STUB_PROBE", win32::widen(probe).c_str());
        std::optional<VerifiedProgram> program(VerifiedProgram::open(copyOf(dir, "signed"), Publisher::maker()));
        StartedProcess process = program->start({});
        if (!keep) program.reset();
        SetEnvironmentVariableW(L"VELVIN_STUB_PROBE", nullptr);
        ASSERT_EQ(WaitForSingleObject(process.process.get(), 30000), WAIT_OBJECT_0);
        EXPECT_THAT(test::readFile(probe), HasSubstr(keep ? "\nimage held\n" : "\nimage free\n")) << keep;
    }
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
    StartedProcess process = VerifiedProgram::open(copyOf(dir, "signed"), Publisher::maker()).start({}, options);
    SetEnvironmentVariableW(L"VELVIN_STUB_STDOUT", nullptr);
    CloseHandle(write);
    std::string out;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    CloseHandle(read);
    WaitForSingleObject(process.process.get(), 30000);
    EXPECT_EQ(out, "hello from the child\r\n");
}

}  // namespace
