// What an error box says beyond the program's fixed text: the innermost cause in plain words and where
// the log file is; and the log's "Caused by" lines for every level below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exception.h"
#include "installer/errorreport.h"
#include "support/logcapture.h"
#include "zu/net/neterrors.h"
#include "zu/net/verifiedprogram.h"

namespace {

// Builds the chain the report code has to walk: the caller's error, a ZUDownloadException that
// causes a ZUException. Any exception type can be the innermost one, so each table row sets only
// the error that should decide the plain text.
template <typename E>
std::exception_ptr wrapped(const E& innermost) {
    // As the bootstrap sees a failed control installer: its text over the download's over the client's.
    auto download = std::make_exception_ptr(
        zu::ZUDownloadException(std::make_exception_ptr(innermost), "Getting an input stream for http://h/x failed"));
    auto outer = zu::ZUDownloadException(download, "The file failed to download from http://h/x");
    // Only outer's cause goes on, not outer itself, so the text "The file failed to download" is
    // no level of the chain. EveryLevelBelowTheCauseIsLogged depends on this: one more level would
    // log a second "Caused by" line.
    return std::make_exception_ptr(zu::ZUException(outer.cause(), "The text the user reads first."));
}

// Known network numbers get a sentence of their own, while 12345 falls back to "The download
// failed" and keeps its number. A signature failure loses the path from its message. Other texts
// pass through and gain a full stop only where they lack one: "Pipe closed" becomes "Pipe
// closed.".
TEST(ErrorReport, TheInnermostCauseInPlainWords) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string plain;
    };
    // The last two rows have nothing below the top error, one with no cause and one with a null
    // cause. The answer is then empty, not the error's own text, and errorBoxText leaves the cause
    // paragraph out.
    const Case cases[] = {
        {"no connection",
         wrapped(zu::net::NetworkException("WinHttpSendRequest failed with error 12029: cannot connect", 12029)),
         "Could not connect to the server (error 12029)."},
        {"name not found", wrapped(zu::net::NetworkException("WinHttpSendRequest failed with error 12007", 12007)),
         "The server's name could not be found (error 12007)."},
        {"other network number", wrapped(zu::net::NetworkException("WinHttpReadData failed with error 12345", 12345)),
         "The download failed (error 12345)."},
        {"not found", wrapped(zu::net::HttpStatusException(404, "http://h/x")), "The server answered 404 Not Found."},
        {"odd status", wrapped(zu::net::HttpStatusException(599, "http://h/x")), "The server answered 599."},
        {"proxy", wrapped(zu::net::HttpStatusException(407, "http://h/x")),
         "The server answered 407 Proxy Authentication Required."},
        {"signature", wrapped(zu::net::SignatureException("The signer of C:\\t\\a.exe is not trusted")),
         "The file's signature is not trusted."},
        {"disk full", wrapped(zu::IOException("Writing to C:\\m.part failed: There is not enough space on the disk.")),
         "Writing to C:\\m.part failed: There is not enough space on the disk."},
        {"no full stop", wrapped(zu::IOException("Pipe closed")), "Pipe closed."},
        {"no cause", std::make_exception_ptr(zu::ProcessException("Unable to successfully install Flash.")), ""},
        {"null cause", std::make_exception_ptr(zu::ZUDownloadException(nullptr, "The movie is missing")), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(installer::plainCause(c.error), c.plain) << c.name;
}

// Paragraphs are joined by a blank line, and an empty part takes its separator with it, so no gap
// is left in the box.
TEST(ErrorReport, BoxTextKeepsTheFirstLineThenCauseThenLog) {
    EXPECT_EQ(installer::errorBoxText("Fixed text.", "The server answered 404 Not Found.", "C:\\t\\V.log"),
              "Fixed text.\n\nThe server answered 404 Not Found.\n\nDetails are in the log file:\nC:\\t\\V.log");
    EXPECT_EQ(installer::errorBoxText("Fixed text.", "", "C:\\t\\V.log"),
              "Fixed text.\n\nDetails are in the log file:\nC:\\t\\V.log");
    EXPECT_EQ(installer::errorBoxText("Fixed text.", "", ""), "Fixed text.");
}

TEST(ErrorReport, EveryLevelBelowTheCauseIsLogged) {
    std::exception_ptr error =
        wrapped(zu::net::NetworkException("WinHttpSendRequest failed with error 12029: cannot connect", 12029));
    test::LogCapture log;
    try {
        // An exception_ptr gives no access to what it holds; rethrowing it is the way to reach
        // cause() on the ZUException.
        std::rethrow_exception(error);
    } catch (const zu::ZUException& e) {
        // logCauses gets the download error and logs what lies below it, so the three-level chain
        // gives exactly one line.
        installer::logCauses(e.cause());
    }
    // The cause itself is the caller's "Exception caught" line.
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{"INFO: Caused by: WinHttpSendRequest failed with error 12029: cannot connect\n"}));
}

}  // namespace
