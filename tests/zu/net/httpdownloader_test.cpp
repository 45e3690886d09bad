// HttpDownloader and MonitoredHttpDownloader against a real loopback server through WinHTTP.
#include <winsock2.h>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "base/exception.h"
#include "base/nativethread.h"
#include "support/envsetting.h"
#include "support/httpserver.h"
#include "support/logcapture.h"
#include "testfiles.h"
#include "win32/files.h"
#include "zu/net/httpdownloader.h"
#include "zu/net/monitoredhttpdownloader.h"

using namespace zu::net;
using test::TempFolder;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

std::string causeOf(const zu::ZUException& e) { return e.causeMessage(); }

// Compares large bodies without printing them.
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    // Finds the first index where the two differ. If one is the start of the other, the loop ends
    // at the shorter length: "abc" against "abcd" reports 3.
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << i;
}

TEST(HttpDownloader, DownloadWritesTheBodyAndLogsEachStep) {
    test::HttpServer server;
    server.serveBytes("/movie.swf", "FWS movie bytes");
    TempFolder dir;
    std::string path = dir / "static/installerui.swf";
    test::LogCapture log;
    HttpDownloader().download(server.url("/movie.swf"), path);
    EXPECT_EQ(test::readFile(path), "FWS movie bytes");
    // The whole log is compared, so an added, missing or reordered line fails the test. The folder
    // is created only after the response is known to be good. In dir / "static\n" the line feed is
    // simply part of the joined text, because the slash binds tighter than the plus.
    EXPECT_THAT(
        log.lines(),
        ElementsAre("INFO: Performing request\n", "INFO: Create httpget\n", "INFO: " + server.url("/movie.swf") + "\n",
                    "INFO: Set timeout\n", "INFO: Got the client\n", "INFO: Get input stream from http client\n",
                    "INFO: Response callback is ok\n", "INFO: Parent created at " + dir / "static\n",
                    "INFO: File outputting to " + path + "\n", "INFO: File output complete\n"));
}

TEST(HttpDownloader, SendsAPlainGetWithHostAndConnectionClose) {
    test::HttpServer server;
    server.serveBytes("/a?x=1&y=2", "x");
    // The query has to reach the server as part of the target, with nothing cut off or escaped
    // anew.
    HttpDownloader().read(server.url("/a?x=1&y=2"));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/a?x=1&y=2");
    EXPECT_THAT(requests[0].version, testing::AnyOf("HTTP/1.0", "HTTP/1.1"));
    // The port is not the default one for HTTP, so it has to be part of the Host header.
    EXPECT_EQ(requests[0].header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(requests[0].header("Connection"), "close");
    EXPECT_FALSE(requests[0].hasHeader("User-Agent"));
    EXPECT_FALSE(requests[0].hasHeader("Cookie"));
}

TEST(HttpDownloader, NotFoundLeavesNoFileAndRaisesNothing) {
    test::HttpServer server;
    TempFolder dir;
    std::string path = dir / "missing/file.bin";
    test::LogCapture log;
    EXPECT_NO_THROW(HttpDownloader().download(server.url("/nothing"), path));
    EXPECT_FALSE(win32::pathExists(path));
    // Not even the parent folder may appear, so the status has to be checked before anything is
    // created on disk.
    EXPECT_FALSE(win32::pathExists(dir / "missing"));
    auto lines = log.lines();
    // Stops the test here on a short log; the unsigned subtractions below would otherwise wrap
    // around and index far outside the vector.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "INFO: Response callback is ok\n");
    EXPECT_EQ(lines[lines.size() - 2], "WARN: Response callback is not ok\n");
    // What the server said, for whoever reads the log.
    EXPECT_EQ(lines.back(), "WARN: The server answered 404 Not Found for " + server.url("/nothing") + "\n");
}

TEST(HttpDownloader, NotFoundKeepsAnExistingFileUnchanged) {
    test::HttpServer server;
    TempFolder dir;
    test::writeFile(dir / "keep.bin", "old");
    // The target may be opened for writing only once the status is known to be good, since opening
    // it earlier would already have emptied the old file.
    HttpDownloader().download(server.url("/nothing"), dir / "keep.bin");
    EXPECT_EQ(test::readFile(dir / "keep.bin"), "old");
}

TEST(HttpDownloader, CreatesEveryMissingFolder) {
    test::HttpServer server;
    server.serveBytes("/f", "content");
    TempFolder dir;
    std::string path = dir / "a/b/c/d.bin";
    HttpDownloader().download(server.url("/f"), path);
    EXPECT_EQ(test::readFile(path), "content");
}

TEST(HttpDownloader, ReplacesTheWholeContentOfAnExistingFile) {
    test::HttpServer server;
    server.serveBytes("/f", "short");
    TempFolder dir;
    // The old file is much longer than the new body: if it were overwritten without being cut,
    // 9995 of the x would remain after "short".
    test::writeFile(dir / "f.bin", std::string(10000, 'x'));
    test::LogCapture log;
    HttpDownloader().download(server.url("/f"), dir / "f.bin");
    EXPECT_EQ(test::readFile(dir / "f.bin"), "short");
    // The folder was there already, and the line about a created parent belongs only to a folder
    // that was really made.
    for (const auto& line : log.lines())
        EXPECT_THAT(line, testing::Not(HasSubstr("Parent created at")));
}

TEST(HttpDownloader, BodyWithoutContentLengthEndsAtTheClose) {
    test::HttpServer server;
    test::HttpServer::Response r;
    r.body = nettest::patternBody(300000);
    // With no announced length, the closed connection is the only sign that the body is complete,
    // so here it must count as success.
    r.contentLength = false;
    server.serve("/nolength", r);
    TempFolder dir;
    HttpDownloader().download(server.url("/nolength"), dir / "n.bin");
    EXPECT_TRUE(sameBytes(test::readFile(dir / "n.bin"), r.body));
}

// A stream of redirections: each status that is followed, and one that is not.
TEST(HttpDownloader, FollowsRedirectStatusesOnly) {
    struct Case {
        int status;
        bool followed;
    };
    // A fresh server for each status starts the request counts at zero. The 308 is treated like
    // any other answer that is not 200: read() gives an empty string and raises nothing, and the
    // target is never asked for.
    for (Case c : {Case{301, true}, Case{302, true}, Case{303, true}, Case{307, true}, Case{308, false}}) {
        test::HttpServer server;
        server.serveBytes("/target", "arrived");
        server.redirect("/start", "/target", c.status);
        EXPECT_EQ(HttpDownloader().read(server.url("/start")), c.followed ? "arrived" : "") << c.status;
        EXPECT_EQ(server.requestCount("/target"), c.followed ? 1u : 0u) << c.status;
    }
}

TEST(HttpDownloader, FollowsA302ToAnotherPort) {
    test::HttpServer first, second;
    second.serveBytes("/there/file.bin", "from the second server");
    first.redirect("/here", second.url("/there/file.bin"));
    TempFolder dir;
    HttpDownloader().download(first.url("/here"), dir / "x.bin");
    EXPECT_EQ(test::readFile(dir / "x.bin"), "from the second server");
    EXPECT_EQ(second.requestCount("/there/file.bin"), 1u);
    // The Host header has to be built again for the new address; keeping the one from the first
    // request would name the wrong port.
    EXPECT_EQ(second.requests()[0].header("Host"), "127.0.0.1:" + std::to_string(second.port()));
}

TEST(HttpDownloader, FiveRedirectsAreFollowedTheSixthFails) {
    test::HttpServer server;
    // Chains /r0 to /r6, each path pointing to the next. Serving bytes at /r5 then replaces its
    // redirection and ends the chain after five hops; further down the redirection is put back to
    // make it six.
    for (int i = 0; i < 6; ++i)
        server.redirect("/r" + std::to_string(i), "/r" + std::to_string(i + 1));
    server.serveBytes("/r5", "five hops");  // r0 -> ... -> r5: five redirections
    EXPECT_EQ(HttpDownloader().read(server.url("/r0")), "five hops");

    server.redirect("/r5", "/r6");
    server.serveBytes("/r6", "six hops");  // r0 -> ... -> r6: six redirections
    TempFolder dir;
    try {
        HttpDownloader().download(server.url("/r0"), dir / "x.bin");
        FAIL() << "no exception";
    } catch (const zu::ZUDownloadException& e) {
        // The message names the address first asked for, not the hop that failed, and has no count
        // of attempts, unlike the one for a refused connection. The reason itself is in the cause.
        EXPECT_EQ(std::string(e.what()), "Getting an input stream for " + server.url("/r0") + " failed");
        EXPECT_THAT(causeOf(e), HasSubstr("too many redirections, or a circular redirection"));
    }
    // The limit is checked before the next request goes out, so the sixth target is never
    // contacted.
    EXPECT_EQ(server.requestCount("/r6"), 0u);
    EXPECT_FALSE(win32::pathExists(dir / "x.bin"));
}

TEST(HttpDownloader, CircularRedirectionFails) {
    test::HttpServer a, b;
    a.redirect("/loop", b.url("/loop"));
    b.redirect("/loop", a.url("/loop"));
    EXPECT_THROW(HttpDownloader().read(a.url("/loop")), zu::ZUDownloadException);
    // The first request and five followed redirections make six, three on each server. A higher
    // sum would mean that the limit is off or that the failure was tried again.
    EXPECT_EQ(a.requestCount("/loop") + b.requestCount("/loop"), 6u);
}

TEST(HttpDownloader, ConnectionRefusedIsADownloadError) {
    std::uint16_t port;
    {
        // Starting a server and letting it go yields a port that was free a moment ago, so nothing
        // is expected to listen there.
        test::HttpServer gone;
        port = gone.port();
    }
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    // Five attempts follow one another in this test, so the setting has to be in place before the
    // first one starts.
    test::EnvSetting waits(L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"10");
    try {
        HttpDownloader(2.0f).read(url);
        FAIL() << "no exception";
    } catch (const zu::ZUDownloadException& e) {
        // A refused connection is worth another attempt, up to five.
        EXPECT_EQ(std::string(e.what()), "Getting an input stream for " + url + " failed after 5 attempts");
        EXPECT_THAT(causeOf(e), HasSubstr("12029"));
    }
}

// A peer that accepts the connection and never answers: the wait for the headers times out.
TEST(HttpDownloader, SilentServerTimesOutBeforeTheHeaders) {
    // A bare socket that listens but never calls accept. The system completes the connection by
    // itself, so the client can connect and send, and then gets no answer.
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(s, 4), 0);
    // The port was left at zero in bind(), which lets the system choose one; getsockname() fills
    // in the real number for the address below.
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/silent";
    test::EnvSetting waits(L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"10");
    TempFolder dir;
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(HttpDownloader(1.0f).download(url, dir / "x.bin"), zu::ZUDownloadException);
    // A generous limit that does not measure the timeout exactly. It only catches a download that
    // ignores the 1 second it was given.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    closesocket(s);
}

// Without a validator every attempt starts over; after the fifth the error says so and keeps the cause.
TEST(HttpDownloader, StallInTheBodyLongerThanTheTimeoutFailsAfterEveryAttempt) {
    test::HttpServer server;
    test::HttpServer::Response r;
    r.body = nettest::patternBody(100000);
    // The server sends 40000 of 100000 bytes and then pauses for 8 seconds, well beyond the 1
    // second timeout, so no attempt can reach the end of the body.
    r.stallAfter = 40000;
    r.stallFor = std::chrono::seconds(8);
    server.serve("/stall", r);
    TempFolder dir;
    std::string path = dir / "stall.bin";
    test::EnvSetting waits(L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"10");
    auto start = std::chrono::steady_clock::now();
    try {
        HttpDownloader(1.0f).download(server.url("/stall"), path);
        FAIL() << "no exception";
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_EQ(std::string(e.what()), "Downloading " + server.url("/stall") + " failed after 5 attempts");
        EXPECT_NE(e.cause(), nullptr);
    }
    // Sitting out the pause five times would take 40 seconds, so staying below 15 shows that the
    // attempts are cut off by the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(server.requestCount("/stall"), 5u);
    // The partial file stays where it is: whatever arrived before the last stall.
    ASSERT_TRUE(win32::pathExists(path));
    std::string partial = test::readFile(path);
    // The size has an upper limit only, since bytes sent just before the pause may not have been
    // written. Comparing with the start of the body also catches an attempt that appended to the
    // file instead of starting over.
    EXPECT_LE(partial.size(), 40000u);
    EXPECT_TRUE(sameBytes(partial, r.body.substr(0, partial.size())));
}

TEST(HttpDownloader, ConnectionDroppedInTheBodyEveryTimeFailsAfterEveryAttempt) {
    test::HttpServer server;
    test::HttpServer::Response r;
    r.body = nettest::patternBody(100000);
    // The connection closes after 5000 of 100000 bytes. Such an early close must count as a
    // failure, although a close is the normal end of a body without a length.
    r.dropAfter = 5000;
    server.serve("/drop", r);
    TempFolder dir;
    test::EnvSetting waits(L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"10");
    EXPECT_THROW(HttpDownloader(5.0f).download(server.url("/drop"), dir / "d.bin"), zu::ZUDownloadException);
    EXPECT_EQ(server.requestCount("/drop"), 5u);
}

TEST(HttpDownloader, TargetThatIsAFolderIsAFileError) {
    test::HttpServer server;
    server.serveBytes("/f", "x");
    TempFolder dir;
    std::filesystem::create_directories(win32::widen(dir / "taken"));
    try {
        HttpDownloader().download(server.url("/f"), dir / "taken");
        FAIL() << "no exception";
    } catch (const zu::ZUFileException& e) {
        // Trouble with the target on disk has its own exception type, so a caller can tell it from
        // a download error. The folder exists here, so it is the writing that fails.
        EXPECT_EQ(std::string(e.what()), "Unable to write to the file at " + dir / "taken");
    }
}

TEST(HttpDownloader, FolderThatCannotBeCreatedIsAFileError) {
    test::HttpServer server;
    server.serveBytes("/f", "x");
    TempFolder dir;
    // An ordinary file takes the place of the parent folder, so no folder can be made below it.
    test::writeFile(dir / "plain", "a file where a folder should be");
    std::string path = dir / "plain/sub/x.bin";
    try {
        HttpDownloader().download(server.url("/f"), path);
        FAIL() << "no exception";
    } catch (const zu::ZUFileException& e) {
        // The message gives the full path of the wanted file, although it is the folder above it
        // that could not be made.
        EXPECT_EQ(std::string(e.what()), "Unable to create the file at " + path);
    }
}

TEST(HttpDownloader, CopyLogsAndLeavesTheOutputOpen) {
    test::HttpServer server;
    server.serveBytes("/c", "copied");
    StringOutputStream out;
    test::LogCapture log;
    HttpDownloader().copy(server.url("/c"), out);
    // The stream belongs to the caller, and copy() must not close it: one more byte written
    // afterwards has to arrive behind the body.
    out.write("+", 1);
    EXPECT_EQ(out.str(), "copied+");
    EXPECT_EQ(log.lines().front(), "INFO: Reading stream from url\n");
    EXPECT_TRUE(log.contains("INFO: Copy stream from input\n"));
}

TEST(HttpDownloader, PerformCallsPrepareBeforeSendingAndHandleOnlyFor200) {
    test::HttpServer server;
    server.serveBytes("/ok", "body");
    HttpDownloader downloader;
    std::vector<std::string> calls;
    downloader.perform(
        Uri::parse(server.url("/ok")),
        [&](HttpRequest& request) {
            calls.push_back("prepare");
            // The server has seen no request yet, which proves that prepare runs before anything
            // is sent. The 30 is the timeout of a downloader built without one.
            EXPECT_EQ(server.requests().size(), 0u);
            EXPECT_EQ(request.timeout(), 30.0f);
        },
        [&](InputStream& body, HttpRequest& request) {
            calls.push_back("handle " + std::to_string(request.statusCode()));
        });
    // Both callbacks may be null. A 404 passes without an exception and without a call to the
    // handler, and a 200 with no handler is accepted too, so calls ends up with just the two
    // entries of the first request.
    downloader.perform(Uri::parse(server.url("/missing")), nullptr,
                       [&](InputStream&, HttpRequest&) { calls.push_back("handle 404"); });
    downloader.perform(Uri::parse(server.url("/ok")), nullptr, nullptr);
    EXPECT_THAT(calls, ElementsAre("prepare", "handle 200"));
}

TEST(HttpDownloader, BadUrlTextIsRejected) {
    // A well-formed address with another scheme and text that is no address at all are both
    // refused as bad arguments, not reported as failed downloads.
    EXPECT_THROW(HttpDownloader().read("ftp://127.0.0.1/x"), zu::IllegalArgumentException);
    EXPECT_THROW(HttpDownloader().read("not a url"), zu::IllegalArgumentException);
}

TEST(MonitoredHttpDownloader, ProgressSumsToTheBodyWithTheAnnouncedTotal) {
    test::HttpServer server;
    std::string body = nettest::patternBody(1234567);
    server.serveBytes("/big", body);
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    // The vector is declared before the downloader because the callback holds a reference to it.
    MonitoredHttpDownloader downloader([&](std::int32_t done, std::int32_t total) { calls.emplace_back(done, total); });
    TempFolder dir;
    downloader.download(server.url("/big"), dir / "big.bin");
    EXPECT_TRUE(sameBytes(test::readFile(dir / "big.bin"), body));
    ASSERT_FALSE(calls.empty());
    // Starting at zero with a strict comparison means that even the first call must report at
    // least one byte. The amounts are running totals, not the size of each read, so the last one
    // equals the whole body of 1234567.
    std::int32_t previous = 0;
    for (auto [done, total] : calls) {
        EXPECT_GT(done, previous);  // each call follows a read that delivered bytes
        EXPECT_EQ(total, static_cast<std::int32_t>(body.size()));
        previous = done;
    }
    EXPECT_EQ(calls.back().first, static_cast<std::int32_t>(body.size()));
}

TEST(MonitoredHttpDownloader, TotalIsMinusOneWithoutContentLength) {
    test::HttpServer server;
    test::HttpServer::Response r;
    r.body = nettest::patternBody(200000);
    r.contentLength = false;
    server.serve("/n", r);
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    MonitoredHttpDownloader downloader;
    // Setting the callback afterwards has to work just like passing it to the constructor.
    downloader.setProgress([&](std::int32_t done, std::int32_t total) { calls.emplace_back(done, total); });
    StringOutputStream out;
    downloader.copy(server.url("/n"), out);
    EXPECT_TRUE(sameBytes(out.str(), r.body));
    ASSERT_FALSE(calls.empty());
    for (auto [done, total] : calls)
        EXPECT_EQ(total, -1);
    // The missing length affects the total only; the bytes done are still counted up to the full
    // 200000.
    EXPECT_EQ(calls.back().first, 200000);
}

TEST(MonitoredHttpDownloader, WithoutCallbackDownloadsAlike) {
    test::HttpServer server;
    server.serveBytes("/x", "plain");
    // No progress callback is set, so none may be called; the body still has to arrive.
    EXPECT_EQ(MonitoredHttpDownloader().read(server.url("/x")), "plain");
}

}  // namespace

namespace {

// Calls share nothing: downloads on several threads at once each get their own body.
TEST(HttpDownloader, ParallelDownloadsOnSeveralThreads) {
    test::HttpServer server;
    std::vector<std::string> bodies;
    for (int i = 0; i < 4; ++i) {
        // The sizes differ, 200000, 200777, 201554 and 202331, so a body that ends up with the
        // wrong thread is noticed by its length alone.
        bodies.push_back(nettest::patternBody(200000 + i * 777));
        server.serveBytes("/p" + std::to_string(i), bodies.back());
    }
    TempFolder dir;
    std::vector<zu::NativeThread> threads;
    // Sized before the threads start, so each one writes to its own element and no lock is needed.
    // An empty string means that the download went through.
    std::vector<std::string> errors(4);
    // The index is captured by value because the loop goes on changing it; everything else is
    // captured by reference and outlives the joins below.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            try {
                MonitoredHttpDownloader([](std::int32_t, std::int32_t) {
                }).download(server.url("/p" + std::to_string(i)), dir / ("p" + std::to_string(i)));
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    // All threads have to be finished before their error texts and files are read.
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(errors[i], "") << i;
        EXPECT_TRUE(sameBytes(test::readFile(dir / ("p" + std::to_string(i))), bodies[i])) << i;
    }
}

}  // namespace
