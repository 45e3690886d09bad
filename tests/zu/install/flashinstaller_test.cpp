// FlashInstaller: the trust file on disk byte for byte, and the installer run over a loopback server
// with the signed stand-in program (needs the velvin_test_root fixture).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/exception.h"
#include "support/envsetting.h"
#include "support/httpserver.h"
#include "support/logcapture.h"
#include "win32/files.h"
#include "zu/config/app.h"
#include "zu/install/flashinstaller.h"
#include "zu/net/testfiles.h"

using test::TempFolder;
using testing::HasSubstr;
using zu::install::FlashInstaller;

namespace {

// Gives each test its own temporary trust folder path. Only the path is built here, not the
// folder, so a test decides whether it exists. The members are initialised in order, each from the
// one before.
struct TrustFile : testing::Test {
    TempFolder dir;
    std::string trustDir = dir / "system32/Macromed/Flash/FlashPlayerTrust";
    std::string trustFile = trustDir + "/zev-trust.cfg";
    std::string content() { return test::readFile(trustFile); }
    // Replaces the whole trust file, creating the folder if needed, so the cases of one loop do
    // not build on each other.
    void existing(const std::string& text) {
        std::filesystem::create_directories(win32::widen(trustDir));
        test::writeFile(trustFile, text);
    }
};

TEST_F(TrustFile, NewFileHoldsTheNormalisedFolderAndCrLf) {
    test::LogCapture log;
    FlashInstaller::writeTrustFile("C:\\Documents and Settings\\All Users\\Application Data\\zev\\static", trustDir);
    EXPECT_EQ(content(), "C:/Documents and Settings/All Users/Application Data/zev/static\r\n");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO: Flash trust file being written\n",
                                                     "INFO: Flash trust file is written\n"}));
}

TEST_F(TrustFile, SecondCallWritesNothing) {
    FlashInstaller::writeTrustFile("C:/zev/static", trustDir);
    // Capturing starts after the first call, so the log holds the second call alone. It has the
    // starting message but not the closing one, which comes only after a write.
    test::LogCapture log;
    FlashInstaller::writeTrustFile("C:/zev/static", trustDir);
    EXPECT_EQ(content(), "C:/zev/static\r\n");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO: Flash trust file being written\n"}));
}

// Existing file, folder given, resulting file.
TEST_F(TrustFile, ComparesNormalisedLinesCaseSensitively) {
    struct Case {
        const char* before;
        const char* folder;
        const char* after;
    };
    // Normalising serves the comparison and the added line, while lines already in the file keep
    // their form: "C:/a/x/../c" matches "C:\a\c" and stays as it is. An added line ends with CR
    // LF, and a last line without an end gets one first, so "D:/other" becomes
    // "D:/other\r\nC:/a/c\r\n" and the two paths do not run together.
    for (Case c : {
             Case{"C:\\zev\\static\r\n", "C:/zev/static", "C:\\zev\\static\r\n"},  // backslash form
             Case{"C:/zev/static\r\n", "C:\\zev\\static", "C:/zev/static\r\n"},
             Case{"c:/zev/static\r\n", "C:/zev/static", "c:/zev/static\r\nC:/zev/static\r\n"},  // case differs
             Case{"", "C:\\a\\b\\..\\c", "C:/a/c\r\n"},                                         // ".."
             Case{"C:/a/x/../c\n", "C:\\a\\c", "C:/a/x/../c\n"},                                // LF only, ".."
             Case{"./C:/a/c", "C:/a/c", "./C:/a/c"},                                            // last line, no LF
             Case{"D:/other", "C:/a/c", "D:/other\r\nC:/a/c\r\n"},                              // missing line end
             Case{"D:/one\r\nD:/two\n", "C:/a/c", "D:/one\r\nD:/two\nC:/a/c\r\n"},              // others stay
             Case{"\r\n", "C:/a/c", "\r\nC:/a/c\r\n"},
         }) {
        existing(c.before);
        FlashInstaller::writeTrustFile(c.folder, trustDir);
        EXPECT_EQ(content(), c.after) << "before: " << c.before << " folder: " << c.folder;
    }
}

TEST_F(TrustFile, MissingTrustFolderIsCreatedWithItsParents) {
    // Makes sure that the call below has the parents to create as well, not just the last folder.
    ASSERT_FALSE(win32::pathExists(dir / "system32"));
    FlashInstaller::writeTrustFile("C:/zev/static", trustDir);
    EXPECT_EQ(content(), "C:/zev/static\r\n");
}

TEST_F(TrustFile, TrustFolderThatIsAFileFails) {
    std::filesystem::create_directories(win32::widen(dir / "system32/Macromed/Flash"));
    // A file under the folder's own name keeps the folder from being created.
    test::writeFile(trustDir, "not a folder");
    try {
        FlashInstaller::writeTrustFile("C:/zev/static", trustDir);
        FAIL() << "no exception";
    } catch (const zu::ZUFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to create " + trustDir);
        // The underlying error has to stay attached to the exception, as the message names just
        // the path.
        EXPECT_NE(e.cause(), nullptr);
    }
}

TEST_F(TrustFile, PathAlongTheFolderThatIsAFileFails) {
    // Here the obstacle is the topmost folder of the path rather than the last one.
    test::writeFile(dir / "system32", "a file");
    EXPECT_THROW(FlashInstaller::writeTrustFile("C:/zev/static", trustDir), zu::ZUFileException);
}

// A trust "file" that cannot be read counts as not listing the folder; the append then fails.
TEST_F(TrustFile, UnreadableTrustFileIsAppendedToAndAFailedAppendIsReported) {
    std::filesystem::create_directories(win32::widen(trustFile));  // a folder where the file should be
    try {
        FlashInstaller::writeTrustFile("C:/zev/static", trustDir);
        FAIL() << "no exception";
    } catch (const zu::ZUFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to write to file at " + trustFile);
    }
}

// Uses the overload without a folder argument, which writes to the real system location. The test
// therefore needs write access there and puts the earlier state back at the end.
TEST(TrustFileDefault, WritesIntoTheSystemTrustFolder) {
    std::string trustFile = zu::config::flashTrustDir() + "/zev-trust.cfg";
    EXPECT_THAT(trustFile, HasSubstr("/Macromed/Flash/FlashPlayerTrust/zev-trust.cfg"));
    std::string before = win32::pathExists(trustFile) ? test::readFile(trustFile) : std::string();
    // Kept apart from the content because an empty file and an absent one both give an empty text,
    // yet one must be written back and the other deleted.
    bool existed = win32::pathExists(trustFile);
    // The process id makes the line unlikely to be listed already; if it were, nothing would be
    // appended and the check of the file's end could fail.
    std::string folder = "C:/velvin-test/" + std::to_string(GetCurrentProcessId()) + "/static";
    FlashInstaller::writeTrustFile(folder);
    std::string after = test::readFile(trustFile);
    // What was in the file has to remain as an unchanged beginning. These checks do not end the
    // test when they fail, so the restoring below still runs.
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_THAT(after, testing::EndsWith(folder + "\r\n"));
    if (existed)
        test::writeFile(trustFile, before);
    else
        DeleteFileW(win32::widen(trustFile).c_str());
}

// Offers a signed and an unsigned program on a loopback server and names the record file through
// the environment, which the started program inherits. The record sits in a fresh temporary
// folder, so its existence means that a program ran.
struct Install : testing::Test {
    test::HttpServer server;
    TempFolder dir;
    std::string record = dir / "record.txt";
    void SetUp() override {
        for (const char* v : {"signed", "unsigned"})
            server.serveFile(std::string("/") + v + ".exe",
                             nettest::buildFile(std::string("signed/velvin_stub_program.") + v + ".exe"));
        SetEnvironmentVariableW(L"VELVIN_STUB_RECORD", win32::widen(record).c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"VELVIN_STUB_RECORD", nullptr);
        // Set by a single test, but removed here so that it is gone even if that test stops early.
        SetEnvironmentVariableW(L"VELVIN_STUB_EXIT", nullptr);
    }
};

TEST_F(Install, RunsTheInstallerWithInstallAndIgnoresItsExitCode) {
    SetEnvironmentVariableW(L"VELVIN_STUB_EXIT", L"1603");
    test::LogCapture log;
    FlashInstaller::install(server.url("/signed.exe"));
    std::string recorded = test::readFile(record);
    EXPECT_THAT(recorded, testing::EndsWith("\n-install\n"));
    // Together with the check above this leaves room for exactly one argument: a second one would
    // add a line end.
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), 3);  // command line, program, -install
    auto lines = log.lines();
    EXPECT_EQ(lines.front(), "INFO: Flash install starting\n");
    EXPECT_EQ(lines.back(), "INFO: Flash is installed\n");
    // Takes the second line: from "cmd\nC:\\x.exe\n-install\n" the first cut leaves
    // "C:\\x.exe\n-install\n" and the next one "C:\\x.exe". That is the program that was started,
    // which the test deletes itself.
    std::string program = recorded.substr(recorded.find('\n') + 1);
    program = program.substr(0, program.find('\n'));
    DeleteFileW(win32::widen(program).c_str());
}

TEST_F(Install, UnsignedInstallerIsNotStarted) {
    test::LogCapture log;
    EXPECT_THROW(FlashInstaller::install(server.url("/unsigned.exe")), zu::ZUProcessException);
    // The exception does not show by itself that nothing was started; the absent record does.
    EXPECT_FALSE(win32::pathExists(record));
    EXPECT_FALSE(log.contains("INFO: Flash is installed\n"));
}

TEST_F(Install, UnreachableHostIsADownloadError) {
    std::uint16_t port;
    {
        test::HttpServer gone;
        port = gone.port();
    }
    test::EnvSetting waits(L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"10");  // five attempts, 10 ms apart
    EXPECT_THROW(FlashInstaller::install("http://127.0.0.1:" + std::to_string(port) + "/x.exe"),
                 zu::ZUDownloadException);
}

TEST(FlashInstallerUrl, EndsWithTheInstallerPath) {
    EXPECT_THAT(FlashInstaller::installerUrl(),
                testing::EndsWith("/get/flashplayer/current/licensing/win/install_flash_player_10_active_x.exe"));
    EXPECT_THAT(FlashInstaller::installerUrl(), testing::StartsWith("http"));
}

TEST_F(Install, BuiltInAddressCanPointAtALoopbackServerInTestBuilds) {
    // The path has to match the end of the built-in address, since only the server part is
    // replaced.
    server.serveFile("/get/flashplayer/current/licensing/win/install_flash_player_10_active_x.exe",
                     nettest::buildFile("signed/velvin_stub_program.signed.exe"));
    // Must be set before the call without an address, and is removed right after it because
    // TearDown does not cover this variable.
    SetEnvironmentVariableW(L"VELVIN_FLASH_SERVER", win32::widen(server.url("")).c_str());
    FlashInstaller::install();
    SetEnvironmentVariableW(L"VELVIN_FLASH_SERVER", nullptr);
    std::string recorded = test::readFile(record);
    EXPECT_THAT(recorded, testing::EndsWith("\n-install\n"));
    std::string program = recorded.substr(recorded.find('\n') + 1);
    DeleteFileW(win32::widen(program.substr(0, program.find('\n'))).c_str());
}

}  // namespace
