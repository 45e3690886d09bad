// A failed Windows call followed to what a person and support see: each case runs the program's own code
// against real files, a real loopback server and a closed port, then reports the failure as the bootstrap
// does. The system's number must reach the log's lines and the error box.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/failurelog.h"
#include "installer/errorreport.h"
#include "installer/moviefetch.h"
#include "support/envsetting.h"
#include "support/httpserver.h"
#include "support/logcapture.h"
#include "support/testfiles.h"
#include "win32/errortext.h"
#include "zu/install/coreapplicationinstaller.h"
#include "zu/io/compress/zipbuilder.h"

namespace {

using testing::HasSubstr;

struct FailureCase {
    const char* name;
    unsigned long code;  // the Windows call's number
    // The failed operation; the test catches what it raises.
    std::function<void()> fail;
};

std::exception_ptr caught(const std::function<void()>& fail) {
    try {
        fail();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

unsigned long codeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return zu::errorCodeOf(e);
    } catch (...) {
        return 0;
    }
}

class FailureReport : public testing::Test {
protected:
    FailureReport() {
        server.serveBytes("/movie.swf", "FWS a movie");
        // A package holding a member of its own name: unpacked, its copy beside the members is refused
        // (CopyFileW into a new file only).
        server.serveBytes("/own-name/installer.zip", test::buildZip({{.name = "installer.zip", .data = "x"}}));
        // A file where a folder must be made for the next member.
        server.serveBytes("/clash/dependencies.zip",
                          test::buildZip({{.name = "bin", .data = "a file"}, {.name = "bin/tool.dll", .data = "x"}}));
    }

    test::TempFolder folder{"failure-report"};
    test::HttpServer server;
    // The closed port's attempts are not waited for.
    test::EnvSetting waits{L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"1"};
};

TEST_F(FailureReport, TheWindowsNumberReachesTheLogAndTheBox) {
    std::filesystem::create_directories(folder.path() / "taken.swf");  // a folder where the movie goes
    const FailureCase cases[] = {
        {"CopyFileW of the package", ERROR_FILE_EXISTS,
         [&] { zu::install::CoreApplicationInstaller::install(server.url("/own-name/installer.zip")); }},
        {"the download file", ERROR_PATH_NOT_FOUND,
         [&] { installer::downloadMovie(server.url("/movie.swf"), folder / "missing/installerui.swf"); }},
        {"unzip", ERROR_ALREADY_EXISTS,
         [&] { zu::install::CoreApplicationInstaller::install(server.url("/clash/dependencies.zip")); }},
        {"MoveFileExW of the movie", ERROR_ACCESS_DENIED,
         [&] { installer::downloadMovie(server.url("/movie.swf"), folder / "taken.swf"); }},
        {"WinHTTP", 12029, [&] { installer::downloadMovie("http://127.0.0.1:1/movie.swf", folder / "m.swf"); }},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::exception_ptr error = caught(c.fail);
        ASSERT_TRUE(error) << "nothing failed";
        EXPECT_EQ(codeOf(error), c.code);

        test::LogCapture log;
        const std::string message = installer::logBootstrapFailure(error);
        const std::string number = "(error " + std::to_string(c.code) + ")";
        const std::string winHttpNumber = "failed with error " + std::to_string(c.code) + ":";
        // The innermost cause is the last line, whatever levels lie above it.
        const std::vector<std::string> lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.back().find(number) != std::string::npos ||
                    lines.back().find(winHttpNumber) != std::string::npos)
            << testing::PrintToString(lines);

        const std::string box = installer::errorBoxText(message, installer::plainCause(error), "C:\\t\\V.log");
        EXPECT_THAT(box, HasSubstr(number)) << box;
        EXPECT_THAT(box, testing::EndsWith("\n\nDetails are in the log file:\nC:\\t\\V.log"));
    }
}

// errorOf makes a failed call the cause of the caller's own kind; nested in a plain one, it is still a level of
// the logged chain, with the system's text and number.
TEST(ErrorOf, AFailedCallNestedInAnotherKindIsLoggedWithItsNumber) {
    std::exception_ptr cause = win32::errorOf<zu::IOException>("C:\\p\\x.zip", ERROR_PATH_NOT_FOUND);
    std::exception_ptr error;
    try {
        try {
            std::rethrow_exception(cause);
        } catch (...) {
            std::throw_with_nested(zu::Exception("Copying the package failed"));
        }
    } catch (...) {
        error = std::current_exception();
    }
    test::LogCapture log;
    zu::logger::logFailure(zu::logger::WARN, "The package is left", error);
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            "WARN: The package is left: Copying the package failed\n",
            "WARN: Caused by: " +
                zu::withErrorNumber("C:\\p\\x.zip: " + win32::errorText(ERROR_PATH_NOT_FOUND), ERROR_PATH_NOT_FOUND) +
                "\n"}));
}

}  // namespace
